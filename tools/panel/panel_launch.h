#pragma once
// What --launch starts and where it keeps the session's key, with no
// process or socket in sight (panel_main starts the programs): the
// arguments of the viewer and the hub of a launched session, the key file's
// place, and what a probe of the session's watch found.
//
// A launched session: the hub first, on the session's ports (it takes them
// before it reaches the viewer, and writes the session's key once it has
// them: the key file's coming is the sign that it has), then the viewer
// behind it on the loopback address, then this panel on the hub like any
// client, which shows the key to become the session's owner.

#include <string>
#include <vector>

// The viewer behind a launched session's hub, its window width x height.
std::vector<std::string> launchedViewerArguments(int width, int height);

// The hub of a launched session, with the file it writes the key into and
// the new file it records the session into ("" for none).
std::vector<std::string> launchedHubArguments(const std::string& keyFile,
                                              const std::string& recordFile);

// Where a launched session's key lies: the user's runtime folder
// ($XDG_RUNTIME_DIR on Linux, which only the user may enter; the local
// AppData folder on Windows), else the data folder, in a plasticarium
// folder of its own.
std::string sessionKeyFile(const char* runtimeFolder, const char* dataHome, const char* home);

// The key a key file holds: its SessionKeyDigits hexadecimal digits, "" for
// anything else.
std::string keyOfFile(const std::string& text);

// What answered where a launched session would be.
enum SessionFound {
    NoSession,        // nothing: start one
    LaunchedSession,  // its hub's watch, with the viewer on the session's private port
    OtherHub,         // a watch, of a hub that holds another viewer (one started by hand)
    ViewerAlone,      // no watch, but something on the session's client port
};

// From the watch's first line ("" when no watch answered) and whether the
// session's client port answered.
SessionFound sessionFoundBy(const std::string& watchGreeting, bool clientPortAnswered);
