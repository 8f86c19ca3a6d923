// The Presets menu's list: the folder found beside the panel, each
// MODE-NAME.txt read for its title and description, grouped by mode, and
// what is no preset named with the reason.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/executable_folder.h"
#include "protocol/protocol.h"
#include "tools/client/script_command.h"
#include "tools/panel/panel_presets.h"

namespace {

// Whatever an earlier run left under this name is deleted first, so a test finds only the files it
// writes itself.
std::string scratchFolder(const std::string& name)
{
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string();
}

void writeFile(const std::string& path, const std::string& text)
{
    // Binary mode keeps the bytes as given: on Windows, text mode would write each \n as \r\n and
    // blur the difference between the cases with and without carriage returns.
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

bool anyContains(const std::vector<std::string>& lines, const std::string& part)
{
    for (const std::string& line : lines) {
        if (line.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(PanelPresets, TheBuildsPresetsAreFoundBesideItsProgramsAndEachReads)
{
    const std::string folder = presetsFolder(executableFolder());
    ASSERT_FALSE(folder.empty()) << "no examples/presets beside " << executableFolder();
    std::vector<std::string> problems;
    const std::vector<Preset> presets = listPresets(folder, &problems);
    // The message after << is built only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(problems.empty()) << problems.front();
    // Indexed by the mode number itself, hence one slot for each value from 0 up to ModeFfd.
    std::vector<int> perMode(ModeFfd + 1, 0);
    int lastMode = ModeTaper;
    for (const Preset& preset : presets) {
        SCOPED_TRACE(preset.path);
        // Equal modes may follow one another but the number may never fall, which is what keeps
        // the presets of one mode together.
        EXPECT_GE(preset.mode, lastMode);
        lastMode = preset.mode;
        ++perMode[preset.mode];
        const std::string name = std::filesystem::path(preset.path).filename().string();
        // With a start position of 0, rfind can match only at the very front, so this asks whether
        // the file name begins with the mode's name and a hyphen.
        EXPECT_EQ(name.rfind(modeName(preset.mode) + "-", 0), 0u);
        EXPECT_FALSE(preset.title.empty());
        EXPECT_FALSE(preset.description.empty());
        EXPECT_EQ(preset.description.find('#'), std::string::npos);
    }
    for (int mode = ModeTaper; mode <= ModeFfd; ++mode) {
        EXPECT_GE(perMode[mode], 1) << "no preset for " << modeName(mode);
    }
}

TEST(PanelPresets, EachFileIsListedWithItsHeaderOrRefusedWithItsReason)
{
    struct Case {
        const char* name;
        const char* text;
        const char* title;        // nullptr: not listed
        const char* description;  // or the reason, when not listed ("" for none)
    };
    // In bend-b the lines are trimmed and joined by one space, and the bare # ends the
    // description, giving "first line second" without "not this". In taper-a a blank line ends it
    // just as well, and the carriage returns are dropped. README.md is passed over in silence,
    // while a .txt with an unusable name or no title has to be reported.
    const Case cases[] = {
        {"bend-b.txt", "# Bee\n# first line\n#   second  \n#\n# not this\nmode bend\n", "Bee",
         "first line second"},
        {"taper-a.txt", "# Ay  \r\n# said\r\n\r\n# after a blank\r\nmode taper\r\n", "Ay", "said"},
        {"ffd-no-words.txt", "# Title only\nmode ffd\n", "Title only", ""},
        {"README.md", "# Presets\n", nullptr, ""},
        {"spiral-x.txt", "# Spiral\nmode taper\n", nullptr, "names no mode"},
        {"taper-.txt", "# Empty name\nmode taper\n", nullptr, "names no mode"},
        {"Taper-x.txt", "# Capital\nmode taper\n", nullptr, "names no mode"},
        {"twist-untitled.txt", "mode twist\n", nullptr, "no title"},
        {"surface-bare.txt", "#\nmode surface\n", nullptr, "no title"},
        {"surface-blank.txt", "#   \nmode surface\n", nullptr, "no title"},
        {"ffd-empty.txt", "", nullptr, "no title"},
    };
    const std::string folder = scratchFolder("panel_presets_cases");
    for (const Case& c : cases) {
        writeFile(folder + "/" + c.name, c.text);
    }
    std::vector<std::string> problems;
    const std::vector<Preset> presets = listPresets(folder, &problems);

    // Listed ones come by mode: taper-a, then bend-b, then ffd-no-words.
    ASSERT_EQ(presets.size(), 3u);
    // By file name bend-b would come first, and it was also written first, so neither order would
    // put taper-a at the front.
    EXPECT_EQ(presets[0].path, folder + "/taper-a.txt");
    EXPECT_EQ(presets[1].path, folder + "/bend-b.txt");
    EXPECT_EQ(presets[2].path, folder + "/ffd-no-words.txt");
    EXPECT_EQ(presets[0].mode, ModeTaper);
    EXPECT_EQ(presets[1].mode, ModeBend);
    EXPECT_EQ(presets[2].mode, ModeFfd);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name;
        const Preset* found = nullptr;
        for (const Preset& preset : presets) {
            if (preset.path == path) {
                found = &preset;
            }
        }
        if (c.title) {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->title, c.title);
            EXPECT_EQ(found->description, c.description);
        } else {
            EXPECT_EQ(found, nullptr);
            // An empty reason marks a file that must be ignored silently: its name may appear in
            // no problem at all.
            if (*c.description) {
                EXPECT_TRUE(anyContains(problems, std::string(c.name) + ": ")) << c.name;
                EXPECT_TRUE(anyContains(problems, c.description));
            } else {
                EXPECT_FALSE(anyContains(problems, c.name));
            }
        }
    }
    // Eleven files less the three listed and README.md leave seven, one problem each.
    EXPECT_EQ(problems.size(), 7u);
}

TEST(PanelPresets, TheFolderBesideTheProgramsComesBeforeTheInstalledOne)
{
    const std::string root = scratchFolder("panel_presets_layout");
    const std::string bin = root + "/bin";
    const std::string installed = root + "/share/plasticarium/examples/presets";
    std::filesystem::create_directories(bin);
    EXPECT_EQ(presetsFolder(bin), "");
    EXPECT_EQ(presetsFolder(""), "");
    std::filesystem::create_directories(installed);
    // Compared as paths, element by element, so the kind of separator does not matter on Windows;
    // the .. is not resolved and therefore stands in the expected path too.
    EXPECT_EQ(std::filesystem::path(presetsFolder(bin)),
              std::filesystem::path(bin + "/../share/plasticarium/examples/presets"));
    std::filesystem::create_directories(bin + "/examples/presets");
    // The installed folder still exists at this point, so the changed answer shows which of the
    // two wins.
    EXPECT_EQ(presetsFolder(bin), bin + "/examples/presets");
}

TEST(PanelPresets, AFolderThatCannotBeReadIsNamed)
{
    const std::string missing = scratchFolder("panel_presets_gone") + "/not-there";
    std::vector<std::string> problems;
    EXPECT_TRUE(listPresets(missing, &problems).empty());
    ASSERT_EQ(problems.size(), 1u);
    // Only the start of the problem is fixed, the folder and a colon; the reason after it is left
    // open.
    EXPECT_EQ(problems[0].rfind(missing + ": ", 0), 0u) << problems[0];
}

}  // namespace
