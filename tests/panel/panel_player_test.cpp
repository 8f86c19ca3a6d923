// Record -> script text -> replay, a script refused whole, and a played
// script's replies and marks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/panel/panel_wire.h"
#include "tools/client/message_encode.h"
#include "tools/client/script.h"
#include "tools/panel/panel_controls.h"
#include "tools/panel/panel_model.h"
#include "tools/panel/panel_player.h"
#include "tools/client/state_commands.h"

namespace {

// The lines of a script's text, numbered as in its file.
std::vector<ScriptLine> scriptLines(const std::string& text)
{
    std::vector<ScriptLine> lines;
    size_t start = 0;
    for (int number = 1; start < text.size(); ++number) {
        size_t end = text.find('\n', start);
        addScriptLine(&lines, number, text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The messages of a script's lines as a fresh viewer would get them from a
// client that follows it.
std::string scriptBytes(const std::string& text, std::vector<std::string>* problems)
{
    std::vector<ScriptLine> lines = scriptLines(text);
    EXPECT_TRUE(checkScript(ViewerModel(), &lines, problems));
    std::string bytes;
    ViewerModel model;
    for (const ScriptLine& line : lines) {
        bytes += messageFor(model, line.command);
        followCommand(&model, line.command);
    }
    return bytes;
}

TEST(PanelRecord, TheRecordedScriptReplaysTheSameBytesAtThePaceTheyWereMade)
{
    Wire wire;
    readyWire(&wire);
    std::string done = "0000";  // the start state of the handshake
    wire.sent.clear();
    chooseMode(&wire.state, ModeSurface);
    advance(&wire, 400);
    selectPoint(&wire.state, 5, 2);
    advance(&wire, 30);
    setDisplacement(&wire.state, 520);
    advance(&wire, 30);
    setDisplacement(&wire.state, 560);
    advance(&wire, 1200);
    toggleSolid(&wire.state);
    advance(&wire, 20);
    chooseMode(&wire.state, ModeTaper);
    setParameter(&wire.state, 1, 900);
    advance(&wire, 100);
    done += "0300S0526520"
            "6560"
            "1000"
            "0000S000"
            "6900";

    std::string text = recordedScript(wire.state);
    std::vector<std::string> problems;
    EXPECT_EQ(scriptBytes(text, &problems), done) << text;
    EXPECT_TRUE(problems.empty());
    // The pauses are in it: the 400 ms before the select, the second and a
    // bit before the solid.
    EXPECT_NE(text.find("mode surface\nwait 400\nselect 5 z\n"), std::string::npos) << text;
    EXPECT_NE(text.find("value 560\nwait 12"), std::string::npos) << text;
    EXPECT_NE(text.find("wait 1200\nsolid on\n"), std::string::npos) << text;

    // Played back through a panel of its own, the script sends the same.
    Wire replay;
    readyWire(&replay);
    replay.sent.clear();
    std::vector<ScriptLine> lines = scriptLines(text);
    ASSERT_TRUE(playScript(&replay.state, "recorded", lines, &problems));
    advance(&replay, 3000);
    EXPECT_EQ(replay.sent, done);
    EXPECT_FALSE(replay.state.player.playing);
}

// The state a model holds, as the commands that set it.
std::string stateText(const ViewerModel& model)
{
    std::string text;
    for (const ScriptCommand& command : commandsToSet(model))
        text += commandText(command) + "\n";
    return text;
}

TEST(PanelRecord, ARecordingSetsTheStateItBeganFromAndReplaysTheSameTwice)
{
    Wire wire;
    readyWire(&wire);
    chooseMode(&wire.state, ModeSurface);
    advance(&wire, 100);
    toggleSolid(&wire.state);
    selectPoint(&wire.state, 5, 1);
    advance(&wire, 100);
    setDisplacement(&wire.state, 560);
    setElevation(&wire.state, 50);
    advance(&wire, 100);
    ASSERT_TRUE(startRecording(&wire.state));
    const std::string began = stateText(wire.state.model);
    advance(&wire, 60000);
    selectPoint(&wire.state, 10, 1);
    advance(&wire, 100);
    setDisplacement(&wire.state, 430);
    toggleControls(&wire.state);
    advance(&wire, 100);
    std::string text = recordedScript(wire.state);
    // It begins with the state, solid and the moved point included.
    EXPECT_EQ(text.find("mode surface\nsolid on\nobject torus\ncontrols on\nelevation 50\n"
                        "select 5 y\nvalue 560\n"),
              text.find("mode surface"))
        << text;
    // A minute of thought is a pause of 2 s, unless real time is asked for.
    EXPECT_NE(text.find("wait 2000\nselect 10 y\n"), std::string::npos) << text;
    wire.state.recordRealTime = true;
    EXPECT_NE(recordedScript(wire.state).find("wait 600"), std::string::npos)
        << recordedScript(wire.state);

    // Into a panel whose viewer stands elsewhere, twice: the same state each time.
    Wire replay;
    readyWire(&replay);
    chooseMode(&replay.state, ModeFfd);
    toggleObject(&replay.state);
    toggleControls(&replay.state);
    advance(&replay, 100);
    for (int run = 0; run < 2; ++run) {
        std::vector<std::string> problems;
        ASSERT_TRUE(playScript(&replay.state, "recorded", scriptLines(text), &problems));
        advance(&replay, 10000);
        ASSERT_FALSE(replay.state.player.playing);
        EXPECT_EQ(stateText(replay.state.model), stateText(wire.state.model)) << "run " << run;
    }
    EXPECT_NE(began, stateText(wire.state.model));
}

TEST(PanelRecord, AScriptWithABadLineIsShownAndNothingIsSent)
{
    Wire wire;
    readyWire(&wire);
    wire.sent.clear();
    std::vector<ScriptLine> lines;
    addScriptLine(&lines, 1, "mode twist");
    addScriptLine(&lines, 2, "value 300");
    addScriptLine(&lines, 3, "query");
    addScriptLine(&lines, 5, "select 3 x");
    std::vector<std::string> problems;
    EXPECT_FALSE(playScript(&wire.state, "bad", lines, &problems));
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].rfind("line 3: query: the twist mode never answers", 0), 0u);
    EXPECT_EQ(problems[1].rfind("line 5: select 3 x: ", 0), 0u);
    advance(&wire, 500);
    EXPECT_EQ(wire.sent, "");
    EXPECT_FALSE(wire.state.player.playing);
}

TEST(PanelRecord, APlayedScriptsRepliesAndMarksAreShownAndItsStateFollowed)
{
    Wire wire;
    readyWire(&wire);
    wire.sent.clear();
    std::vector<ScriptLine> lines;
    const char* const text[] = {"mode surface",
                                "select 5 z",
                                "value 520",
                                "mark bulge",
                                "wait 200",
                                "select 5 z",
                                "sweep elevation 0 30 10 20"};
    int number = 1;
    for (const char* line : text)
        addScriptLine(&lines, number++, line);
    std::vector<std::string> problems;
    ASSERT_TRUE(playScript(&wire.state, "bulge", lines, &problems));
    // While it plays, the controls leave the viewer to the script.
    toggleSolid(&wire.state);
    wire.replies = {"499", "519"};
    advance(&wire, 150);
    EXPECT_EQ(wire.sent, "0300S0526520");
    advance(&wire, 400);
    EXPECT_EQ(wire.sent, "0300S0526520S052"
                         "3000301030203030");
    EXPECT_FALSE(wire.state.player.playing);
    EXPECT_EQ(wire.state.model.elevation, 30);
    EXPECT_EQ(displacementCode(wire.state), 520);
    std::string log;
    for (const std::string& line : wire.state.log)
        log += line + "\n";
    EXPECT_NE(log.find("mark bulge\nreply 519\nscript bulge done\n"), std::string::npos) << log;
}

}  // namespace
