#pragma once
// The command line of plasticarium-hub and its help text.

#include <string>

#include "protocol/protocol.h"
#include "protocol/session_ports.h"

struct HubOptions {
    std::string host = "127.0.0.1";  // the viewer
    int port = DefaultPort;
    double connectTimeoutSeconds = 10.0;
    std::string bind = "127.0.0.1";  // where clients and watchers connect
    int listen = HubPort;
    int watch = 0;  // 0: listen + 1
    long clientBuffer = 65536;
    bool help = false;
};

// Fills *options from argv; on bad usage returns false with the reason.
bool parseHubOptions(int argc, char** argv, HubOptions* options, std::string* why);

// The watch port in force: --watch, or the one after --listen.
int watchPort(const HubOptions& options);

// The text of --help.
const char* hubHelpText();
