#pragma once
// The command line of plasticarium-hub and its help text.

#include <string>

#include "protocol/protocol.h"
#include "protocol/session_ports.h"

// Whose quit the hub forwards to the viewer.
enum HubQuitRule {
    QuitByOwner,   // the session's owner's alone; anyone else's is refused
    QuitByAnyone,  // every client's
};

// What the clients that do not own the session may send.
enum HubGuestRule {
    GuestsDrive,  // anything but a quit (which the quit rule decides)
    GuestsWatch,  // nothing: every message of theirs is refused
};

struct HubOptions {
    std::string host = "127.0.0.1";  // the viewer
    int port = DefaultPort;
    double connectTimeoutSeconds = 10.0;
    std::string bind = "127.0.0.1";  // where clients and watchers connect
    int listen = HubPort;
    int watch = 0;  // 0: the session's rule for --listen (sessionWatchPortFor)
    long clientBuffer = 65536;
    HubQuitRule quit = QuitByOwner;
    HubGuestRule guests = GuestsDrive;
    // --owner-key FILE: the file the hub writes the session's key into;
    // "" for none (the first client is then the owner).
    std::string ownerKeyFile;
    // --record FILE: the new file the whole session is written into as a
    // plasticarium-remote script; "" for none.
    std::string recordFile;
    bool help = false;
};

// Fills *options from argv; on bad usage returns false with the reason.
bool parseHubOptions(int argc, char** argv, HubOptions* options, std::string* why);

// The watch port in force: --watch, or the session's rule for --listen.
int watchPort(const HubOptions& options);

// The text of --help.
std::string hubHelpText();
