#pragma once
// The user's own folders, as the desktop names them.

#include <string>

// The user's pictures folder: `xdg-user-dir PICTURES` on Linux (when the
// desktop names one other than the home folder), the Pictures known folder
// on Windows; "" when the system names none.
std::string userPicturesFolder();

// The folder the system names for what the user's programs keep while
// they run, which only the user may enter: $XDG_RUNTIME_DIR on Linux, the
// local AppData known folder on Windows; "" when the system names none.
std::string userRuntimeFolder();

// The folder the system names for the user's own data: $XDG_DATA_HOME on
// Linux (the caller applies XDG's rules to it), the roaming AppData known
// folder on Windows; "" when the system names none.
std::string userDataHome();

// The folder for what a program keeps of its runs (its logs): the local
// (not roaming) AppData known folder on Windows; $XDG_STATE_HOME on Linux,
// else ~/.local/state; "" when none is known.
std::string userStateHome();
