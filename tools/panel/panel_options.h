#pragma once
// The command line of plasticarium-panel and its help text.

#include <string>

#include "platform/toolkit_options.h"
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
    // The viewer's window size, --size WxH: the panel stands right of it, and
    // a viewer started by --launch opens at it. Without --size the panel
    // stands right of a viewer's window that is open already, else right of
    // one of the default size.
    int viewerWidth = DefaultViewerWidth;
    int viewerHeight = DefaultViewerHeight;
    bool sizeGiven = false;
    // The toolkit's -geometry was given: the panel's window takes it and
    // leaves its own place beside the viewer.
    bool geometryGiven = false;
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
