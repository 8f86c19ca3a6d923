#pragma once
// The viewer's command line: its own options, checked before the window
// toolkit opens the display, with the toolkit's options passed over for
// glutInit to take.

#include <cstdint>
#include <string>

#include "platform/toolkit_options.h"
#include "protocol/protocol.h"

struct ViewerOptions {
    unsigned short port = DefaultPort;
    // The local IPv4 address it listens on, in host byte order: 0, every
    // address, unless --bind names one.
    std::uint32_t bindAddress = 0;
    // The window's inside, --size WxH; it always stands at (0, 0).
    int width = DefaultViewerWidth;
    int height = DefaultViewerHeight;
    // Draw only when something changed, and sleep on the window and the
    // control link in between, instead of drawing flat out.
    bool sleepWhenIdle = false;
    bool help = false;
    bool version = false;
};

// Exit status of a bad command line; the viewer's own run ends with 0, or 1
// on a start-up failure.
constexpr int ExitUsage = 2;

// Fills *options from argv; on an unknown option, a missing value, a bad
// port, address or size, or -geometry (the window's place is fixed and
// --size sets its size, so the toolkit's geometry would be overruled unseen)
// returns false with the reason ("unknown option --bogus").
bool parseViewerOptions(int argc, char** argv, ViewerOptions* options, std::string* why);

// The text of --help, in this system's words (platform/system_texts.h).
std::string viewerHelpText();

// "plasticarium 1.0", the line --version prints.
const char* viewerVersionText();
