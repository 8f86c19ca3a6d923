// Save script writes the recording and Play script reads it back; a failed
// save says so and leaves no earlier success on show.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/panel/panel_wire.h"
#include "tools/client/script.h"
#include "tools/panel/panel_controls.h"
#include "tools/panel/panel_files.h"

namespace {

TEST(PanelRecord, SaveWritesTheScriptAndPlayReadsItBack)
{
    Wire wire;
    readyWire(&wire);
    chooseMode(&wire.state, ModeFfd);
    advance(&wire, 50);
    PanelUi& ui = wire.state.ui;
    ui.scriptFile = ::testing::TempDir() + "panel_session.txt";
    saveScriptFile(&wire.state);
    EXPECT_NE(ui.notice.find("saved 2 commands"), std::string::npos) << ui.notice;
    FILE* file = std::fopen(ui.scriptFile.c_str(), "r");
    ASSERT_NE(file, nullptr);
    std::vector<ScriptLine> lines;
    readScript(file, &lines);
    std::fclose(file);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].text, "mode ffd");
    wire.sent.clear();
    playScriptFile(&wire.state);
    advance(&wire, 500);
    EXPECT_EQ(wire.sent, "00000400");
    std::remove(ui.scriptFile.c_str());
    ui.scriptFile = "/nonexistent/folder/x.txt";
    saveScriptFile(&wire.state);
    EXPECT_NE(wire.state.error.find("cannot write /nonexistent/folder/x.txt"), std::string::npos);
    EXPECT_EQ(ui.notice, "") << "a failed save still says an earlier one succeeded";
    // A save that works after one that failed leaves no error on show, but
    // an error of the link stays.
    ui.scriptFile = ::testing::TempDir() + "panel_session.txt";
    saveScriptFile(&wire.state);
    EXPECT_EQ(wire.state.error, "");
    EXPECT_NE(ui.notice.find("saved"), std::string::npos) << ui.notice;
    wire.state.error = "connection lost: the viewer has gone away";
    saveScriptFile(&wire.state);
    EXPECT_EQ(wire.state.error, "connection lost: the viewer has gone away");
    std::remove(ui.scriptFile.c_str());
}

}  // namespace
