#pragma once
// The command line of plasticarium-panel and its help text.

#include <string>

#include "protocol/protocol.h"

struct PanelOptions {
    std::string host = "127.0.0.1";
    // The viewer's port, or the session hub's in front of it.
    int port = DefaultPort;
    bool portGiven = false;
    bool hostGiven = false;
    bool launch = false;
    bool help = false;
    // The file that Save script writes and Play script reads, as the window
    // starts with it; "" for the one in the user's data folder.
    std::string scriptFile;
    // The folder Save picture writes into; "" for the user's pictures folder.
    std::string picturesFolder;
    // The toolkit's -display, "" when not given: a viewer started by
    // --launch goes to the same display.
    std::string display;
};

// Fills *options from argv, passing over the toolkit's own options
// (-display NAME, -geometry WxH+X+Y, -sync ...), so that the command line is
// checked before anything opens the display; on a bad option returns false
// with the reason.
bool parsePanelOptions(int argc, char** argv, PanelOptions* options, std::string* why);

// The text of --help, the keys included.
std::string panelHelpText();

// The keys, as the window's help line lists them.
const char* panelKeySummary();
