#pragma once
// The command line of plasticarium-remote and its help text.

#include <string>
#include <vector>

#include "protocol/protocol.h"

struct RemoteOptions {
    std::string host = "127.0.0.1";
    int port = DefaultPort;
    double connectTimeoutSeconds = 10.0;
    double replyTimeoutSeconds = 2.0;
    // The watch port of a hub at host, asked for the state of the session
    // it holds: 0 for the one after --port, -1 for none.
    int watch = 0;
    bool help = false;
    // --progress: the script's marks as its progress, and no replies.
    bool progress = false;
    // -f FILE, or "-" for standard input.
    bool fromFile = false;
    std::string scriptFile;
    // Commands given as arguments, one each.
    std::vector<std::string> commands;
};

// Fills *options from argv; on a bad option returns false with the reason.
bool parseOptions(int argc, char** argv, RemoteOptions* options, std::string* why);

// The watch port to ask, or 0 for none.
int remoteWatchPort(const RemoteOptions& options);

// The text of --help.
std::string remoteHelpText();

// The command list shown by help at the prompt.
const char* remoteCommandSummary();
