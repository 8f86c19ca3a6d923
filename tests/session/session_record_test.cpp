// A session written down as a script: the lines each message becomes, the
// pauses, and the whole script checked and replayed as the remote does,
// which must end where the session ended, whatever the messages were.

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tools/client/message_encode.h"
#include "tools/client/script.h"
#include "tools/client/session_record.h"

namespace {

using namespace std::string_literals;

// The newline ending a script gives no extra empty entry, so a test can compare the list with
// exactly the lines it expects; an empty text gives an empty list.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

// What a script does to a fresh viewer when the remote plays it: checked
// whole first (false when the remote would refuse it), then each line's
// messages, as the remote sends them, followed by the viewer's own rules.
bool replay(const std::string& script, ViewerModel* viewer, std::string* why)
{
    std::vector<ScriptLine> lines;
    int number = 0;
    for (const std::string& text : linesOf(script)) {
        // Numbers count from 1, since the increment comes before the call.
        addScriptLine(&lines, ++number, text);
    }
    std::vector<std::string> problems;
    // The check starts from a fresh viewer too, the same state the playing below starts from.
    if (!checkScript(ViewerModel(), &lines, &problems)) {
        *why = problems.front();
        return false;
    }
    // Two models run side by side: remote follows the script's commands and decides which bytes to
    // send, while viewer sees nothing but those bytes. A command whose bytes would not do what the
    // command says thus shows up as a wrong end state in viewer.
    ViewerModel remote;
    *viewer = ViewerModel();
    for (const ScriptLine& line : lines) {
        // Waits and marks send nothing, so viewer is left alone and only remote follows them.
        if (line.command.kind == CommandWait || line.command.kind == CommandMark) {
            followCommand(&remote, line.command);
            continue;
        }
        // Raw bytes go out as written. Other commands are turned into bytes from remote's state
        // before the command, so this must come ahead of the followCommand below.
        const std::string message =
            line.command.kind == CommandRaw ? line.command.bytes : messageFor(remote, line.command);
        // A command may become several messages of four bytes each, or none when the text is
        // empty; a tail shorter than four is not delivered.
        for (size_t at = 0; at + 4 <= message.size(); at += 4) {
            followMessage(viewer, message.substr(at, 4));
        }
        followCommand(&remote, line.command);
    }
    return true;
}

// Feeds the same messages to the recorder and straight to *session, and returns the script.
// *session is then the state that a replay of the script has to reach.
std::string recorded(const std::vector<std::string>& messages, ViewerModel* session)
{
    SessionRecord record;
    std::string script = recordBegin(&record, ViewerModel(), 0, "a test's session");
    double clock = 0;
    *session = ViewerModel();
    for (const std::string& message : messages) {
        // Messages are 5 apart, the first at 5, closer than the 10 that the pause test expects to
        // give no wait.
        script += recordMessage(&record, message, clock += 5);
        followMessage(session, message);
    }
    return script;
}

TEST(SessionRecord, EachMessageBecomesTheCommandThatDoesTheSame)
{
    struct Case {
        const char* name;
        std::vector<std::string> messages;
        std::vector<std::string> lines;  // after the start state's
    };
    // Each row starts from a fresh viewer, so the toggles' words follow from the count: the first
    // 1000 is "solid on", the second "solid off". In S052 the digits 05 are the point and 2 is the
    // axis, hence "select 5 z". The four zero bytes need the s suffix, as a plain literal would
    // end at the first of them and give an empty message.
    const Case cases[] = {
        {"the modes", {"0300", "0400", "0000"}, {"mode surface", "mode ffd", "mode taper"}},
        {"the toggles, absolute",
         {"1000", "2999", "5000", "1000"},
         {"solid on", "object cube", "controls off", "solid off"}},
        {"the camera and a value",
         {"3045", "4100", "6500"},
         {"elevation 45", "azimuth 100", "value 500"}},
        {"taper queries and a centre", {"S000", "6800", "S999"}, {"query", "value 800", "query"}},
        {"a point of the patch",
         {"0300", "S052", "6520"},
         {"mode surface", "select 5 z", "value 520"}},
        {"what changes nothing is left out",
         {"0100", "S000", "0300", "S000", "S000", "7000", "\0\0\0\0"s},
         {"mode twist", "mode surface"}},
        {"bytes no command stands for are raw, and the toggles then flips",
         {"0900", "1000", "0200", "1000"},
         {"raw 0900", "solid", "mode bend", "solid"}},
        {"a quit is a comment",
         {"3010", "Q000", "3020"},
         {"elevation 10", "# quit: the session ended here"}},
    };
    for (const Case& entry : cases) {
        ViewerModel session;
        const std::vector<std::string> lines = linesOf(recorded(entry.messages, &session));
        // The comment, then the start state set whole.
        ASSERT_GE(lines.size(), 6u) << entry.name;
        EXPECT_EQ(lines[0], "# a test's session") << entry.name;
        EXPECT_EQ(
            std::vector<std::string>(lines.begin() + 2, lines.begin() + 6),
            (std::vector<std::string>{"mode taper", "solid off", "object torus", "controls on"}))
            << entry.name;
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 6, lines.end()), entry.lines)
            << entry.name;
    }
}

TEST(SessionRecord, PausesBecomeWaitsCutToTheLongest)
{
    SessionRecord record;
    recordBegin(&record, ViewerModel(), 0, "pauses");
    EXPECT_EQ(recordMessage(&record, "3005", 1000), "elevation 5\n")
        << "the time before the first message is no pause of the session's";
    EXPECT_EQ(recordMessage(&record, "3010", 1010), "elevation 10\n") << "a frame apart: no wait";
    // 1260 - 1010 = 250, counted from the message before.
    EXPECT_EQ(recordMessage(&record, "3020", 1260), "wait 250\nelevation 20\n");
    // The gap is 61260 - 1260 = 60000, written as 2000.
    EXPECT_EQ(recordMessage(&record, "3030", 61260), "wait 2000\nelevation 30\n");
    // What changes nothing adds no line, and no wait of its own.
    EXPECT_EQ(recordMessage(&record, "3030", 62000), "");
    // The pause runs from the last message that wrote a line: 62010 - 61260 = 750, not the 10
    // since the repeated 3030.
    EXPECT_EQ(recordMessage(&record, "3040", 62010), "wait 750\nelevation 40\n");
}

TEST(SessionRecord, ASessionBegunElsewhereStartsFromItsState)
{
    ViewerModel state;
    // The s suffixes make this a list of strings, so the reference binds to its elements.
    for (const std::string& message : {"1000"s, "0300"s, "S052"s, "6700"s, "3030"s}) {
        followMessage(&state, message);
    }
    SessionRecord record;
    std::string script = recordBegin(&record, state, 0, "joined");
    // This selects again the point and axis that state already has, so state has to follow only
    // 6710 before the comparison.
    script += recordMessage(&record, "S052", 10);
    script += recordMessage(&record, "6710", 20);
    ViewerModel replayed;
    std::string why;
    ASSERT_TRUE(replay(script, &replayed, &why)) << why << "\n" << script;
    followMessage(&state, "6710");
    EXPECT_EQ(replayed.surface, state.surface) << script;
    // Neither recorded message touches solid or elevation, so these two values can come only from
    // the start state written by recordBegin.
    EXPECT_EQ(replayed.solid, 1) << script;
    EXPECT_EQ(replayed.elevation, 30) << script;
}

TEST(SessionRecord, AnyStreamOfMessagesReplaysToTheSameState)
{
    // Mostly what clients send, now and then bytes of any kind.
    const std::string kinds = "0123456SQ";
    // A fixed seed, so that a failing run can be repeated.
    std::mt19937 random(25);
    for (int run = 0; run < 200; ++run) {
        std::vector<std::string> messages;
        for (int at = 0; at < 60; ++at) {
            std::string message(4, '0');
            // Q is last in kinds and is left out by taking one off the size, except in runs 0, 7,
            // 14 and so on, where a session may quit midway.
            message[0] = kinds[random() % (kinds.size() - (run % 7 ? 1 : 0))];
            for (int digit = 1; digit < 4; ++digit) {
                // One character in eleven, on average, is a byte of any value, zero included; the
                // others are digits.
                message[static_cast<size_t>(digit)] = random() % 11
                                                          ? static_cast<char>('0' + random() % 10)
                                                          : static_cast<char>(random() % 256);
            }
            if (message[0] == '0') {
                // Replaces the second character of a mode message: eight times in nine one of 0 to
                // 4, the modes the table above names, otherwise any digit, so that unknown modes
                // occur too.
                message[1] = static_cast<char>('0' + random() % (random() % 9 ? 5 : 10));
            }
            messages.push_back(message);
        }
        ViewerModel session;
        const std::string script = recorded(messages, &session);
        ViewerModel replayed;
        std::string why;
        // Stops the test at the first refused script, as replayed then holds no result to compare.
        ASSERT_TRUE(replay(script, &replayed, &why)) << "run " << run << ": " << why << "\n"
                                                     << script;
        // Adds the run and its whole script to the message of any comparison that fails below.
        SCOPED_TRACE("run " + std::to_string(run) + "\n" + script);
        EXPECT_EQ(replayed.mode, session.mode);
        EXPECT_EQ(replayed.solid, session.solid);
        EXPECT_EQ(replayed.torus, session.torus);
        EXPECT_EQ(replayed.controls, session.controls);
        EXPECT_EQ(replayed.elevation, session.elevation);
        EXPECT_EQ(replayed.azimuth, session.azimuth);
        EXPECT_EQ(replayed.amount, session.amount);
        EXPECT_EQ(replayed.centre, session.centre);
        EXPECT_EQ(replayed.surface, session.surface);
        EXPECT_EQ(replayed.lattice, session.lattice);
    }
}

}  // namespace
