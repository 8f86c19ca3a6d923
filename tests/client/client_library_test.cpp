// The client library that both front ends share: a command written back as
// script text parses into the same command, a script checked from a state
// other than a fresh viewer's is judged against that state, and the link
// gathers replies however the stream hands them over.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/remote/fake_viewer.h"
#include "tools/client/message_encode.h"
#include "tools/client/script.h"
#include "tools/client/viewer_link.h"

namespace {

ScriptCommand parsed(const std::string& text)
{
    ScriptCommand command;
    std::string why;
    EXPECT_TRUE(parseCommand(text, &command, &why)) << text << ": " << why;
    return command;
}

TEST(ClientScriptText, EveryCommandWrittenBackParsesIntoTheSameCommand)
{
    const char* const lines[] = {
        "mode taper",       "mode ffd",    "mode 7",       "solid",
        "object",           "controls",    "elevation 0",  "azimuth 999",
        "value 42",         "query",       "select 63 z",  "select 0 x",
        "wait 250",         "quit",        "mark stage-2", "sweep azimuth 999 0 7 15",
        "raw S0\\x00\\x5c", "solid on",    "solid off",    "object torus",
        "object cube",      "controls on", "controls off",
    };
    for (const char* line : lines) {
        ScriptCommand command = parsed(line);
        std::string text = commandText(command);
        ScriptCommand again = parsed(text);
        EXPECT_EQ(again.kind, command.kind) << line;
        EXPECT_EQ(again.setTo, command.setTo) << line;
        EXPECT_EQ(encodeMessage(again), encodeMessage(command)) << line << " -> " << text;
        EXPECT_EQ(commandText(again), text) << line;
        if (command.kind == CommandSweep) {
            EXPECT_EQ(sweepCodes(again), sweepCodes(command)) << line;
        }
    }
    // The names a script writes for the modes, digits for the others.
    EXPECT_EQ(commandText(parsed("mode 3")), "mode surface");
    EXPECT_EQ(commandText(parsed("mode 9")), "mode 9");
    EXPECT_EQ(commandText(parsed("mode FFD")), "mode ffd");
    EXPECT_EQ(commandText(parsed("object CUBE")), "object cube");
}

TEST(ClientScriptCheck, AScriptIsJudgedFromTheStateItWillStartIn)
{
    std::vector<ScriptLine> script;
    addScriptLine(&script, 1, "select 5 z   # the patch's point");
    addScriptLine(&script, 2, "value 520");
    addScriptLine(&script, 3, "query");
    ViewerModel inSurface;
    inSurface.mode = 3;
    std::vector<std::string> problems;
    EXPECT_FALSE(checkScript(inSurface, &script, &problems));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].rfind("line 3: query: in the surface mode a query selects a point", 0),
              0u)
        << problems[0];

    // From a fresh viewer's state the select is the bad line; the query is
    // good there.
    problems.clear();
    EXPECT_FALSE(checkScript(ViewerModel(), &script, &problems));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].rfind("line 1: select 5 z: select works in the surface", 0), 0u);

    ViewerModel ended;
    ended.ended = true;
    problems.clear();
    EXPECT_FALSE(checkScript(ended, &script, &problems));
    EXPECT_EQ(problems.size(), 3u);
}

TEST(ClientLink, RepliesAreGatheredFromPiecesAndTakenInOrder)
{
    FakeViewer viewer;
    viewer.replies = {"499", "519"};
    viewer.replyDelayMs = 0;
    viewer.replyInPieces = true;
    startFakeViewer(&viewer);
    ViewerLink link;
    std::string why;
    ASSERT_TRUE(linkConnect(&link, "127.0.0.1", viewer.port, 2.0, &why)) << why;
    ASSERT_TRUE(linkSend(&link, "S052"));
    ASSERT_TRUE(linkSend(&link, "S052"));
    std::string first;
    std::string second;
    EXPECT_EQ(linkAwaitReply(&link, 2000, &first), GotReply);
    EXPECT_EQ(linkAwaitReply(&link, 2000, &second), GotReply);
    EXPECT_EQ(first, "499");
    EXPECT_EQ(second, "519");
    std::string none;
    EXPECT_EQ(linkAwaitReply(&link, 100, &none), NoReplyInTime);
    linkClose(&link);
    EXPECT_FALSE(linkConnected(link));
    EXPECT_FALSE(linkSend(&link, "1000"));
    stopFakeViewer(&viewer);
    EXPECT_EQ(sentStream(viewer), "S052S052");
}

TEST(ClientLink, AViewerThatGoesAwayIsSeenAsLost)
{
    FakeViewer viewer;
    startFakeViewer(&viewer);
    ViewerLink link;
    std::string why;
    ASSERT_TRUE(linkConnect(&link, "127.0.0.1", viewer.port, 2.0, &why)) << why;
    // The stand-in leaves after a quit message, as the viewer does.
    ASSERT_TRUE(linkSend(&link, "Q000"));
    std::string reply;
    EXPECT_EQ(linkAwaitReply(&link, 2000, &reply), ConnectionGone);
    EXPECT_TRUE(link.lost);
    linkClose(&link);
    stopFakeViewer(&viewer);
    EXPECT_FALSE(linkConnect(&link, "127.0.0.1", unusedPort(), 0.0, &why));
    EXPECT_FALSE(why.empty());
}

}  // namespace
