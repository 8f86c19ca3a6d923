/*
 * Finds the folder of preset scripts and reads from each file just what a menu needs: the mode
 * from its name, the title and description from its leading comment lines. listPresets collects
 * the names, passes each through modeOfName and readHeader, and returns the presets that pass
 * both. A file that fails costs only its own entry: the reason goes to *problems and the listing
 * goes on.
 */
#include "tools/panel/panel_presets.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/path_join.h"
#include "protocol/protocol.h"
#include "tools/client/script_command.h"

namespace {

const std::string Extension = ".txt";

bool isFolder(const std::string& path)
{
    // With an error_code the call does not throw, so a path that is missing or cannot be looked at
    // counts as no folder.
    std::error_code ignored;
    return std::filesystem::is_directory(path, ignored);
}

// The mode a file name MODE-NAME.txt names, or -1.
int modeOfName(const std::string& name)
{
    const size_t dash = name.find('-');
    // MODE, the dash, a NAME of one character at least, the extension.
    if (dash == std::string::npos || name.size() < dash + 2 + Extension.size()) {
        // With the dash at 5 a name needs 5 + 2 + 4 = 11 characters: abcde-x.txt passes,
        // abcde-.txt with its 10 does not.
        return -1;
    }
    const std::string prefix = name.substr(0, dash);
    for (int mode = ModeTaper; mode <= ModeFfd; ++mode) {
        if (modeName(mode) == prefix) {
            return mode;
        }
    }
    return -1;
}

// Walks the same range as modeOfName, so the problem message lists just the modes accepted there;
// the two loops have to change together.
std::string modeNames()
{
    std::string names;
    for (int mode = ModeTaper; mode <= ModeFfd; ++mode) {
        names += (mode == ModeTaper ? "" : ", ") + modeName(mode);
    }
    return names;
}

// One line without its line end (LF or CR LF); false at the end of the file.
bool readLine(FILE* file, std::string* line)
{
    line->clear();
    // An int, because EOF must stay distinct from every byte; held in a char, a byte 0xFF could
    // pass for the end of the file.
    int c = 0;
    while ((c = std::fgetc(file)) != EOF && c != '\n') {
        line->push_back(static_cast<char>(c));
    }
    if (!line->empty() && line->back() == '\r') {
        line->pop_back();
    }
    // A last line without a line feed still counts, and an empty line that has one returns true
    // with *line empty.
    return c != EOF || !line->empty();
}

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

// Reads the title and the description; false with the reason when the file
// cannot be read or its first line is no title.
bool readHeader(const std::string& path, Preset* preset, std::string* why)
{
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file) {
        *why = std::strerror(errno);
        return false;
    }
    std::string line;
    const bool titled = readLine(file, &line) && line.size() > 2 && line.compare(0, 2, "# ") == 0 &&
                        !trimmed(line.substr(2)).empty();
    if (titled) {
        preset->title = trimmed(line.substr(2));
        while (readLine(file, &line)) {
            const std::string text = trimmed(line);
            // The line is trimmed first, so a # followed only by blanks ends the description like
            // a bare one.
            if (text.empty() || text[0] != '#' || text == "#") {
                break;
            }
            const std::string words = trimmed(text.substr(1));
            preset->description += (preset->description.empty() ? "" : " ") + words;
        }
    }
    std::fclose(file);
    if (!titled) {
        *why = "its first line is no title (# Title)";
    }
    return titled;
}

}  // namespace

std::string presetsFolder(const std::string& executableFolder)
{
    // An empty folder would make the second candidate start at the root, as
    // /../share/plasticarium.
    if (executableFolder.empty()) {
        return "";
    }
    const std::string candidates[] = {
        joinPath(joinPath(executableFolder, "examples"), "presets"),
        executableFolder + "/../share/plasticarium/examples/presets",
    };
    for (const std::string& candidate : candidates) {
        if (isFolder(candidate)) {
            return candidate;
        }
    }
    return "";
}

std::vector<Preset> listPresets(const std::string& folder, std::vector<std::string>* problems)
{
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) {
        problems->push_back(folder + ": " + error.message());
        return {};
    }
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        // The size test keeps the subtraction below from wrapping round, and drops a file called
        // just .txt.
        if (name.size() > Extension.size() &&
            name.compare(name.size() - Extension.size(), Extension.size(), Extension) == 0) {
            names.push_back(name);
        }
    }
    // A directory gives its entries in no set order. Sorting here also orders the problems, and
    // the stable sort below keeps file-name order within each mode.
    std::sort(names.begin(), names.end());

    std::vector<Preset> presets;
    for (const std::string& name : names) {
        Preset preset;
        preset.mode = modeOfName(name);
        preset.path = joinPath(folder, name);
        if (preset.mode < 0) {
            problems->push_back(name + ": names no mode (MODE-NAME.txt, MODE one of " +
                                modeNames() + ")");
            continue;
        }
        std::string why;
        if (!readHeader(preset.path, &preset, &why)) {
            problems->push_back(name + ": " + why);
            continue;
        }
        presets.push_back(preset);
    }
    std::stable_sort(presets.begin(), presets.end(),
                     [](const Preset& one, const Preset& other) { return one.mode < other.mode; });
    return presets;
}
