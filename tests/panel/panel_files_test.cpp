// Save script writes the recording and Play script reads it back; a failed
// save says so and leaves no earlier success on show.

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/panel/panel_wire.h"
#include "tools/client/script.h"
#include "tools/panel/panel_controls.h"
#include "tools/panel/panel_files.h"
#include "tools/panel/panel_keys.h"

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
    EXPECT_NE(ui.notice.find("saved the state it began from and 1 command"), std::string::npos)
        << ui.notice;
    FILE* file = std::fopen(ui.scriptFile.c_str(), "r");
    ASSERT_NE(file, nullptr);
    std::vector<ScriptLine> lines;
    readScript(file, &lines);
    std::fclose(file);
    // Five lines restore the state the recording began from, and the sixth is the one command made
    // since.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].text, "mode taper");
    EXPECT_EQ(lines[5].text, "mode ffd");
    wire.sent.clear();
    playScriptFile(&wire.state);
    advance(&wire, 500);
    // Only the two mode lines put bytes on the wire: 0000 for taper and 0400 for ffd. The four
    // state lines between them add nothing here.
    EXPECT_EQ(wire.sent, "00000400");
    std::remove(ui.scriptFile.c_str());
    ui.scriptFile = "/nonexistent/folder/x.txt";
    saveScriptFile(&wire.state);
    EXPECT_NE(wire.state.error.find("cannot write /nonexistent/folder/x.txt"), std::string::npos);
    EXPECT_EQ(ui.notice, "") << "a failed save still says an earlier one succeeded";
    // A save that works after one that failed leaves no error on show, but
    // an error of the link stays.
    ui.scriptFile = ::testing::TempDir() + "panel_session.txt";
    // The file was removed above, so this save meets no existing file and has nothing to ask.
    saveScriptFile(&wire.state);
    EXPECT_EQ(wire.state.error, "");
    EXPECT_NE(ui.notice.find("saved"), std::string::npos) << ui.notice;
    // Set by hand to stand for an error that did not come from saving: a save that works may clear
    // only the errors of earlier saves.
    wire.state.error = "connection lost: the viewer has gone away";
    saveScriptFile(&wire.state);
    EXPECT_EQ(wire.state.error, "connection lost: the viewer has gone away");
    std::remove(ui.scriptFile.c_str());
}

// Reads a whole file in chunks of 512 bytes. A file that cannot be opened gives the same empty
// text as an empty one, so the tests compare with text they expect to find.
std::string fileText(const std::string& path)
{
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "r")) {
        char buffer[512];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            text.append(buffer, got);
        std::fclose(file);
    }
    return text;
}

// Returns void because ASSERT_NE needs that. A failed open leaves only this helper, and the
// calling test runs on with the failure noted.
void writeText(const std::string& path, const std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(text.c_str(), file);
    std::fclose(file);
}

TEST(PanelRecord, SaveNeverWritesOverThePlayedScriptAndAsksBeforeAnyOtherFile)
{
    const std::string handWritten = "# mine\nmode surface\nselect 5 z\nvalue 700\n";
    Wire wire;
    readyWire(&wire);
    PanelUi& ui = wire.state.ui;
    ui.scriptFile = ::testing::TempDir() + "panel_hand_written.txt";
    writeText(ui.scriptFile, handWritten);
    playScriptFile(&wire.state);
    advance(&wire, 500);
    // Playback has to be over here, so that the refusal below comes from the file and not from a
    // script still running.
    ASSERT_FALSE(wire.state.player.playing);
    // The script Play read: refused, whatever the answer would be.
    saveScriptFile(&wire.state);
    // No question may open, since a yes to it would be a way to overwrite the script.
    EXPECT_EQ(ui.question, QuestionNone);
    EXPECT_NE(wire.state.error.find("will not write over"), std::string::npos);
    EXPECT_EQ(fileText(ui.scriptFile), handWritten);
    // Nor through another name for the same file.
    const std::string other = ::testing::TempDir() + "panel_other_name.txt";
    // create_symlink throws when the name is taken, so a link left by an earlier run goes first.
    std::remove(other.c_str());
    // The link holds a bare file name, which is resolved from the link's own folder; it reaches
    // the script only if both lie in the same one.
    ASSERT_EQ(std::filesystem::path(other).parent_path(),
              std::filesystem::path(ui.scriptFile).parent_path());
    std::filesystem::create_symlink(std::filesystem::path(ui.scriptFile).filename(), other);
    ui.scriptFile = other;
    saveScriptFile(&wire.state);
    EXPECT_NE(wire.state.error.find("will not write over"), std::string::npos);
    EXPECT_EQ(fileText(other), handWritten);
    // This removes the link and leaves the script it points to.
    std::remove(other.c_str());

    // Any other file that exists: a question first; no keeps it.
    ui.scriptFile = ::testing::TempDir() + "panel_someone_elses.txt";
    writeText(ui.scriptFile, "keep me\n");
    saveScriptFile(&wire.state);
    EXPECT_EQ(wire.state.error, "") << "a refusal of an earlier save stays on show";
    ASSERT_EQ(ui.question, QuestionOverwrite);
    EXPECT_EQ(fileText(ui.scriptFile), "keep me\n");
    EXPECT_TRUE(handlePanelKey(&wire.state, 'n'));
    EXPECT_EQ(ui.question, QuestionNone);
    EXPECT_EQ(fileText(ui.scriptFile), "keep me\n");
    // Yes writes the recording, and this panel's own file is saved again at once.
    saveScriptFile(&wire.state);
    EXPECT_TRUE(handlePanelKey(&wire.state, 'y'));
    // The surface mode was set only by the played script, so finding it shows that played commands
    // are recorded too.
    EXPECT_NE(fileText(ui.scriptFile).find("mode surface\n"), std::string::npos);
    // A new command makes the second save differ from the first, so its text in the file proves
    // that the file was written again.
    chooseMode(&wire.state, ModeTwist);
    advance(&wire, 100);
    saveScriptFile(&wire.state);
    EXPECT_EQ(ui.question, QuestionNone);
    EXPECT_NE(fileText(ui.scriptFile).find("mode twist\n"), std::string::npos);
    std::remove(ui.scriptFile.c_str());
    std::remove((::testing::TempDir() + "panel_hand_written.txt").c_str());
}

TEST(PanelRecord, TheDefaultFileIsInTheUsersDataFolder)
{
    struct Case {
        const char* dataHome;
        const char* home;
        const char* file;
    };
    // An absolute data home wins; one that is null, empty or relative falls back to .local/share
    // under the home folder.
    const Case cases[] = {
        {"/d", "/h", "/d/plasticarium/plasticarium-session.txt"},
        {nullptr, "/h", "/h/.local/share/plasticarium/plasticarium-session.txt"},
        {"", "/h", "/h/.local/share/plasticarium/plasticarium-session.txt"},
        // A relative data home is to be ignored.
        {"relative", "/h", "/h/.local/share/plasticarium/plasticarium-session.txt"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(defaultScriptFile(test.dataHome, test.home), test.file) << test.file;
    // An absolute path of this system, such as Windows' AppData folder.
    const std::string absolute = std::filesystem::temp_directory_path().string();
    // With a usable data home the home folder is not needed and may be null.
    EXPECT_EQ(defaultScriptFile(absolute.c_str(), nullptr),
              absolute + "/plasticarium/plasticarium-session.txt");
}

TEST(PanelRecord, SessionsGoInTheDataFolderUnderNewNames)
{
    EXPECT_EQ(sessionsFolder("/d", "/h"), "/d/plasticarium/sessions");
    EXPECT_EQ(sessionsFolder(nullptr, "/h"), "/h/.local/share/plasticarium/sessions");
    // With neither folder known there is no place for sessions, which the empty path says.
    EXPECT_EQ(sessionsFolder(nullptr, nullptr), "");
    const std::string folder = ::testing::TempDir() + "panel_session_names";
    // Files of an earlier run would take the names expected below and shift the numbers.
    std::filesystem::remove_all(folder);
    std::string why;
    // This is 08:00:00 UTC on 15 January 2027. The local date and hour may differ, so the checks
    // below compare just the start and the length of the name, which hold in every time zone.
    const std::time_t when = 1800000000;
    const std::string first = newSessionFile(folder, when, "", &why);
    ASSERT_NE(first, "") << why;
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << "the folder is made";
    const std::string name = std::filesystem::path(first).filename().string();
    EXPECT_EQ(name.rfind("session-20", 0), 0u) << name;
    EXPECT_EQ(name.size(), std::string("session-2027-01-15-080000.txt").size()) << name;
    // A name that is taken (a link to nothing too) gets a number.
    std::ofstream(first) << "kept\n";
    // newSessionFile only picks a name and does not create the file, so the first name counts as
    // taken once the line above has written it. Cutting the four characters of .txt and adding
    // -2.txt gives the next one.
    const std::string second = newSessionFile(folder, when, "", &why);
    EXPECT_EQ(second, first.substr(0, first.size() - 4) + "-2.txt");
#ifndef _WIN32
    // A link to nothing looks absent to a check that follows links, yet its name is in use, so the
    // number must go on to 3.
    std::filesystem::create_symlink("nowhere", second);
    EXPECT_EQ(newSessionFile(folder, when, "", &why), first.substr(0, first.size() - 4) + "-3.txt");
#endif
    // The suffix makes a different name that is still free, so it gets no number although the
    // plain name for the same second is taken.
    EXPECT_EQ(newSessionFile(folder, when, "-saved", &why),
              first.substr(0, first.size() - 4) + "-saved.txt");
    // A folder that cannot be made is named.
    EXPECT_EQ(newSessionFile(first + "/below", when, "", &why), "");
    // The first name is a regular file by now, so no folder can be made below it, and the reason
    // has to contain that path.
    EXPECT_NE(why.find(first), std::string::npos) << why;
    std::filesystem::remove_all(folder);
}

TEST(PanelRecord, SaveMakesTheDataFolderItNeeds)
{
    Wire wire;
    readyWire(&wire);
    const std::string folder = ::testing::TempDir() + "panel_data_home";
    // Starts without the folder, so the save has to make both it and the plasticarium folder
    // inside it.
    std::filesystem::remove_all(folder);
    wire.state.ui.defaultFile = defaultScriptFile(folder.c_str(), "/nonexistent");
    wire.state.ui.scriptFile = wire.state.ui.defaultFile;
    saveScriptFile(&wire.state);
    // Nothing was done since the connection, so the taper line comes from the start state: a
    // recording without commands is still written.
    EXPECT_NE(fileText(wire.state.ui.scriptFile).find("mode taper\n"), std::string::npos)
        << wire.state.error;
    std::filesystem::remove_all(folder);
}

}  // namespace
