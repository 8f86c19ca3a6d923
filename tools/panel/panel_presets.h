#pragma once
// The presets of the Presets menu: plasticarium-remote scripts named
// MODE-NAME.txt in one folder (examples/presets/README.md gives their form),
// found beside the panel and read for the menu. Playing one is the player's
// work, like any script.
//
// Known limitations: the folder is read when listPresets is called, not
// watched; a preset is not checked here (the player checks it whole before
// it sends anything).

#include <string>
#include <vector>

struct Preset {
    int mode = 0;             // ModeTaper ... ModeFfd: the MODE of the file name
    std::string title;        // line 1, "# Title", without the "# "
    std::string description;  // the comment lines after it up to a bare "#", one line
    std::string path;
};

// The presets folder of a panel whose executable lies in executableFolder:
// executableFolder/examples/presets (the Windows folder, and a build, which
// copies the presets beside its programs), else
// executableFolder/../share/plasticarium/examples/presets (installed on
// Linux); "" when neither is a folder.
std::string presetsFolder(const std::string& executableFolder);

// Every MODE-NAME.txt of the folder, grouped by mode in the order of the
// modes' digits, each group in file-name order. Other files (README.md) are
// not presets; a .txt whose name names no mode or whose first line is no
// title is left out, with "NAME: why" in *problems, as is a folder that
// cannot be read.
std::vector<Preset> listPresets(const std::string& folder, std::vector<std::string>* problems);
