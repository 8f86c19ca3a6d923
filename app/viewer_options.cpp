#include "app/viewer_options.h"

#include "platform/toolkit_options.h"
#include "protocol/session_ports.h"

#ifndef PLASTICARIUM_VERSION
#error "the build gives PLASTICARIUM_VERSION"
#endif

namespace {

// 1 ... 65535 in plain decimal digits, nothing else: "+80", "0x50" and
// "80 " are mistakes worth naming, not ports.
bool parsePortNumber(const std::string& text, unsigned short* port)
{
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const long value = std::stol(text);
    if (value < 1 || value > HighestPort) {
        return false;
    }
    *port = static_cast<unsigned short>(value);
    return true;
}

}  // namespace

bool parseViewerOptions(int argc, char** argv, ViewerOptions* options, std::string* why)
{
    for (int at = 1; at < argc; ++at) {
        const std::string word = argv[at];
        const int toolkit = toolkitOptionWords(argc, argv, at);
        if (toolkit < 0) {
            *why = word + " needs a value";
            return false;
        }
        if (toolkit > 0) {
            at += toolkit - 1;
            continue;
        }
        if (word == "--help" || word == "-h") {
            options->help = true;
        } else if (word == "--version") {
            options->version = true;
        } else if (word == "--sleep-when-idle") {
            options->sleepWhenIdle = true;
        } else if (word == "--port" || word.compare(0, 7, "--port=") == 0) {
            std::string value;
            if (word == "--port") {
                if (at + 1 >= argc) {
                    *why = "--port needs a value";
                    return false;
                }
                value = argv[++at];
            } else {
                value = word.substr(7);
            }
            if (value.empty()) {
                *why = "--port needs a value";
                return false;
            }
            if (!parsePortNumber(value, &options->port)) {
                *why = "--port takes 1 ... 65535, not " + value;
                return false;
            }
        } else {
            *why = "unknown option " + word;
            return false;
        }
    }
    return true;
}

const char* viewerHelpText()
{
    return "usage: plasticarium [--port N] [--sleep-when-idle] [toolkit options]\n"
           "       plasticarium --help | --version\n"
           "\n"
           "The Plasticarium viewer: a torus, a subdivided cube or a surface patch,\n"
           "deformed on the graphics card, driven by one client over TCP. It waits for\n"
           "that client, then opens its window and serves it for the whole run.\n"
           "The shader files are read from the working directory, or from the viewer's\n"
           "own folder when none of them is there.\n"
           "\n"
           "Options:\n"
           "  --port N           listen on port N (55555)\n"
           "  --sleep-when-idle  draw only when something changed (a message, an expose,\n"
           "                     a resize) and sleep in between; without it the viewer\n"
           "                     draws frame after frame and never sleeps\n"
           "  --version          print the version\n"
           "  --help             this text\n"
           "\n"
           "The toolkit's options work as in other X programs: -display NAME,\n"
           "-geometry WxH+X+Y, -iconic, -direct, -indirect, -gldebug, -sync.\n"
           "\n"
           "Escape in the window or the client's quit message ends the viewer.\n"
           "Exit status: 0 after a quit, 1 on a start-up failure (its message says\n"
           "which), 2 on a bad command line. See plasticarium(1).\n";
}

const char* viewerVersionText()
{
    return "plasticarium " PLASTICARIUM_VERSION;
}
