/*
 * Turns a failed socket call into one line of advice. The error number is first sorted into a
 * kind, so the table never sees a system's own numbers. The kind and the step that failed then
 * pick a row, and the caller's words for the place are put into that row's text. An empty string
 * means there is no advice to print. The table is constant and nothing is kept between calls.
 */
#include "platform/error_hints.h"

#include <utility>

namespace {

struct Hint {
    SocketStep step;
    SocketErrorKind kind;
    // {port}, {host}, {option}, {holder} and {peer} stand for the place's words.
    const char* text;
};

// The step is part of the key because one kind can need different advice: ErrorReset during
// StepConnect doubts what is listening there, while during StepLink it says the peer ended. The
// search takes the first row that matches, so a second row for the same pair would never be
// reached.
const Hint Hints[] = {
    {StepListen, ErrorPortTaken,
     "port {port} is in use by another program ({holder} already running?); end it, or start "
     "this one with {option} N"},
    {StepListen, ErrorPortRefused,
     "port {port} is held by another program ({holder} already running?) or kept by Windows for "
     "itself; end that program, or start this one with {option} N"},
    {StepListen, ErrorPortPrivileged,
     "port {port} is below 1024, which only the administrator may open; start this one with "
     "{option} N of 1024 or more"},
    {StepListen, ErrorAddressNotHere,
     "{host} is no address of this machine; listen on 127.0.0.1, or on 0.0.0.0 for every "
     "address"},
    {StepListen, ErrorNameUnknown,
     "{host} could not be looked up; check its spelling, or give an address"},
    {StepListen, ErrorNoResources,
     "the system has no sockets or buffers left for this program; end programs you do not "
     "need, and try again"},
    {StepConnect, ErrorRefused,
     "nothing listens on port {port} of {host}: start {peer} first, or give the --host and "
     "--port it listens on"},
    {StepConnect, ErrorTimedOut,
     "{host} did not answer on port {port}: it may be down, or a firewall drops the "
     "connection; check the address, and that {peer} runs there"},
    {StepConnect, ErrorUnreachable,
     "there is no route to {host}: check the address and this machine's network"},
    {StepConnect, ErrorNameUnknown,
     "{host} could not be looked up: check its spelling, or give its address (127.0.0.1 for "
     "this machine)"},
    {StepConnect, ErrorReset,
     "{host}:{port} ended the connection at once: is it {peer} that listens there?"},
    {StepConnect, ErrorNoResources,
     "the system has no sockets or buffers left for this program; end programs you do not "
     "need, and try again"},
    {StepLink, ErrorReset,
     "{peer} ended the connection abruptly (it was ended or failed); start it again"},
    {StepLink, ErrorTimedOut,
     "{peer} stopped answering: its machine went down, or the network between broke"},
    {StepLink, ErrorUnreachable, "the network to {peer} went away: check this machine's network"},
};

// Walks the text once, at each position either swapping in a placeholder's words or copying one
// character. With port 7000, "port {port} is" becomes "port 7000 is". Inserted words are not
// scanned again, so a host that itself contained "{peer}" would come out as written. Braces that
// match no placeholder are copied unchanged.
std::string filledIn(const std::string& text, const HintPlace& place)
{
    const std::pair<const char*, std::string> words[] = {
        {"{port}", std::to_string(place.port)},
        {"{host}", place.host},
        {"{option}", place.portOption},
        {"{holder}", place.holder},
        {"{peer}", place.peer},
    };
    std::string result;
    for (size_t at = 0; at < text.size();) {
        bool replaced = false;
        for (const auto& word : words) {
            // Near the end of the text compare sees fewer characters than the placeholder has,
            // which counts as a mismatch and not as an error.
            if (text.compare(at, std::char_traits<char>::length(word.first), word.first) == 0) {
                result += word.second;
                at += std::char_traits<char>::length(word.first);
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            result += text[at++];
        }
    }
    return result;
}

}  // namespace

std::string socketErrorHint(long code, const HintPlace& place)
{
    const SocketErrorKind kind = socketErrorKind(code);
    for (const Hint& hint : Hints) {
        if (hint.step == place.step && hint.kind == kind) {
            // A hint about a host the caller did not name would read wrong.
            if (place.host.empty() && std::string(hint.text).find("{host}") != std::string::npos) {
                return "";
            }
            return filledIn(hint.text, place);
        }
    }
    // No row for this step and kind: the caller's own error line stands alone.
    return "";
}
