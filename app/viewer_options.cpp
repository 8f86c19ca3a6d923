/*
 * Turns the command line into a ViewerOptions, or into one sentence saying what is wrong with it,
 * and builds the --help and --version texts. parseViewerOptions walks argv once, steps over words
 * that belong to the toolkit, and hands each value to a strict parser that reports failure by
 * returning false. The first mistake ends the walk, so fields filled before it keep their new
 * values and the caller has to stop on false.
 */
#include "app/viewer_options.h"

#include "platform/system_texts.h"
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
    // Five digits at most keeps std::stol far from overflow, which it would report by throwing;
    // 99999 still gets through here and falls to the range check below. Leading zeros pass, so
    // "00080" is port 80.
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

// A dotted IPv4 address, four numbers 0 ... 255 in plain decimal digits:
// "localhost" or "127.1" would need the resolver's rules, which differ
// between the systems.
bool parseAddress(const std::string& text, std::uint32_t* address)
{
    // Gathers the parts from the left, most significant first, and touches *address only once all
    // four have passed.
    std::uint32_t value = 0;
    size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        // The first three parts must end at a dot, the last one runs to the end of the text. A
        // fifth part therefore lands inside the fourth: "1.2.3.4.5" leaves "4.5", which the digit
        // check refuses. An empty part has end == at, and the limit of three characters keeps
        // std::stoi in range.
        const size_t end = part < 3 ? text.find('.', at) : text.size();
        if (end == std::string::npos || end == at || end - at > 3) {
            return false;
        }
        const std::string digits = text.substr(at, end - at);
        if (digits.find_first_not_of("0123456789") != std::string::npos) {
            return false;
        }
        const int number = std::stoi(digits);
        if (number > 255) {
            return false;
        }
        value = value << 8 | static_cast<std::uint32_t>(number);
        at = end + 1;
    }
    *address = value;
    return true;
}

// The value of --NAME VALUE or --NAME=VALUE at argv[*at], moving *at past
// it; false, with the reason, when there is none.
bool optionValue(int argc, char** argv, int* at, const std::string& name, std::string* value,
                 std::string* why)
{
    // Relies on named() having matched the word, so a word other than the bare name has "=" right
    // after it: "--port=8080" is cut at 7 and gives "8080". In the two-word form *at ends on the
    // value, and the caller's loop steps past it.
    const std::string word = argv[*at];
    if (word == name) {
        if (*at + 1 >= argc) {
            *why = name + " needs a value";
            return false;
        }
        *value = argv[++*at];
    } else {
        *value = word.substr(name.size() + 1);
    }
    if (value->empty()) {
        *why = name + " needs a value";
        return false;
    }
    return true;
}

// Comparing with the "=" included keeps longer words out: "--ports" is not --port. A word shorter
// than the name simply compares unequal.
bool named(const std::string& word, const std::string& name)
{
    return word == name || word.compare(0, name.size() + 1, name + "=") == 0;
}

}  // namespace

bool parseViewerOptions(int argc, char** argv, ViewerOptions* options, std::string* why)
{
    // Help and version do not end the walk, so a mistake after --help is still reported. When an
    // option is repeated, the last value stands.
    for (int at = 1; at < argc; ++at) {
        const std::string word = argv[at];
        // Tested before the toolkit's options, so that it gets this answer whatever
        // toolkitOptionWords says of it.
        if (word == "-geometry") {
            *why = "-geometry is not taken: the window stands at (0, 0); use --size WxH for its "
                   "size";
            return false;
        }
        const int toolkit = toolkitOptionWords(argc, argv, at);
        if (toolkit < 0) {
            *why = word + " needs a value";
            return false;
        }
        if (toolkit > 0) {
            // The count includes the option word itself and the loop adds one more: an option of 2
            // words at index 3 moves at to 4, and the next pass starts at 5.
            at += toolkit - 1;
            continue;
        }
        if (word == "--help" || word == "-h") {
            options->help = true;
        } else if (word == "--version") {
            options->version = true;
        } else if (word == "--sleep-when-idle") {
            options->sleepWhenIdle = true;
        } else if (named(word, "--port")) {
            std::string value;
            if (!optionValue(argc, argv, &at, "--port", &value, why)) {
                return false;
            }
            if (!parsePortNumber(value, &options->port)) {
                *why = "--port takes 1 ... 65535, not " + value;
                return false;
            }
        } else if (named(word, "--bind")) {
            std::string value;
            if (!optionValue(argc, argv, &at, "--bind", &value, why)) {
                return false;
            }
            if (!parseAddress(value, &options->bindAddress)) {
                *why = "--bind takes an IPv4 address such as 127.0.0.1 (0.0.0.0: every "
                       "address), not " +
                       value;
                return false;
            }
        } else if (named(word, "--size")) {
            std::string value;
            if (!optionValue(argc, argv, &at, "--size", &value, why)) {
                return false;
            }
            if (!parseWindowSize(value, &options->width, &options->height)) {
                *why = windowSizeProblem("--size", value);
                return false;
            }
        } else {
            *why = "unknown option " + word;
            return false;
        }
    }
    return true;
}

// The defaults and limits in this text are written out by hand, so a change to those in
// ViewerOptions or to the accepted sizes has to be repeated here. The leading std::string makes
// each + join strings rather than bare literals.
std::string viewerHelpText()
{
    return std::string(
               "usage: plasticarium [--port N] [--bind ADDR] [--size WxH] [--sleep-when-idle]\n"
               "                    [toolkit options]\n"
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
               "  --bind ADDR        listen on the local IPv4 address ADDR only (0.0.0.0,\n"
               "                     every address); 127.0.0.1 lets no other machine in\n"
               "  --size WxH         the window's inside, W x H pixels (600x360), each side\n"
               "                     32 ... 8192; the window stands at the screen's corner\n"
               "  --sleep-when-idle  draw only when something changed (a message, an expose,\n"
               "                     a resize) and sleep in between; without it the viewer\n"
               "                     draws frame after frame and never sleeps\n"
               "  --version          print the version\n"
               "  --help             this text\n"
               "\n") +
           toolkitOptionsHelp() +
           "The viewer refuses -geometry itself: its window's place is fixed, and\n"
           "--size sets its size.\n" +
           "\n"
           "Escape in the window or the client's quit message ends the viewer.\n"
           "Exit status: 0 after a quit, 1 on a start-up failure (its message says\n"
           "which), 2 on a bad command line. " +
           (helpForWindows() ? "See docs\\README.html in its folder.\n" : "See plasticarium(1).\n");
}

// The macro has to be a string literal, since it is joined to the text at compile time; the
// pointer stays valid for the whole run.
const char* viewerVersionText()
{
    return "plasticarium " PLASTICARIUM_VERSION;
}
