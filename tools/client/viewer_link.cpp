/*
 * Holds one socket to the viewer through its life: connecting in steps, a blocking connect made of
 * those steps, sending, and gathering replies. linkResolve comes first, as the steps work on the
 * addresses it leaves in link->connecting; a step that completes passes its socket to
 * link->socket. A failed send or receive sets lost, which stops traffic both ways until linkClose
 * or a new connect clears it. Received bytes collect in pending until linkTakeReply cuts a whole
 * reply off the front.
 */
#include "tools/client/viewer_link.h"

#include <thread>

#include "protocol/session_ports.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int RetryPauseMs = 100;
constexpr int LongestWaitPerAddressMs = 1000;
// Each try gets a moment even at the deadline, so a zero timeout still means
// one real attempt.
constexpr int ShortestWaitPerAddressMs = 100;
// How long a connect may take before a person is told what it waits for.
constexpr int StillWaitingAfterMs = 1000;

// A connected socket becomes the link's; anything else leaves it unconnected.
SocketResult adopt(ViewerLink* link, SocketResult step, SocketHandle connected, std::string* why)
{
    // Old reply bytes and the lost mark belong to the previous connection, so they are cleared
    // with the new socket. SocketPending changes nothing and leaves *why alone.
    if (step == SocketDone) {
        link->socket = connected;
        link->pending.clear();
        link->lost = false;
    } else if (step == SocketFailed) {
        *why = link->connecting.why;
    }
    return step;
}

}  // namespace

int millisecondsUntil(Clock::time_point deadline)
{
    // The cast drops fractions: 1.7 ms left gives 1, while 0.4 ms counts as passed and gives 0.
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool parsePort(const std::string& text, int* port)
{
    // Five digits at most keep std::stoi within int: "99999" converts and is then refused by the
    // range, "00080" gives 80. Signs and spaces are refused here, and *port is written only on
    // success.
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    int value = std::stoi(text);
    if (value < 1 || value > HighestPort)
        return false;
    *port = value;
    return true;
}

bool linkResolve(ViewerLink* link, const char* host, int port, std::string* why)
{
    // A connect in progress works on the address list, so it is dropped before the list is filled
    // anew.
    linkClose(link);
    return clientResolve(host, static_cast<unsigned short>(port), &link->connecting.addresses, why,
                         &link->connecting.error);
}

SocketResult linkStartConnect(ViewerLink* link, std::string* why)
{
    linkClose(link);
    SocketHandle connected = InvalidSocket;
    const SocketResult step = clientConnectStart(&link->connecting, &connected);
    return adopt(link, step, connected, why);
}

SocketResult linkFinishConnect(ViewerLink* link, int waitMs, std::string* why)
{
    // A link already connected is left as it is, so a loop may call this on every pass.
    if (linkConnected(*link))
        return SocketDone;
    SocketHandle connected = InvalidSocket;
    const SocketResult step = clientConnectFinish(&link->connecting, waitMs, &connected);
    return adopt(link, step, connected, why);
}

SocketResult linkSkipAddress(ViewerLink* link, std::string* why)
{
    if (linkConnected(*link))
        return SocketDone;
    SocketHandle connected = InvalidSocket;
    const SocketResult step = clientConnectSkip(&link->connecting, &connected);
    return adopt(link, step, connected, why);
}

SocketHandle linkPendingSocket(const ViewerLink& link)
{
    return link.connecting.socket;
}

size_t linkAddressIndex(const ViewerLink& link)
{
    return link.connecting.current;
}

bool linkConnect(ViewerLink* link, const char* host, int port, double timeoutSeconds,
                 std::string* why, ConnectProgress* progress)
{
    const auto start = Clock::now();
    // With a timeout of 0 the deadline is the start itself: the loop makes one pass, then finds no
    // time left and returns false.
    const auto deadline =
        start + std::chrono::milliseconds(static_cast<long long>(timeoutSeconds * 1000.0));
    const auto sayAt = start + std::chrono::milliseconds(StillWaitingAfterMs);
    bool said = false;
    bool resolved = false;
    for (;;) {
        // A failed lookup is tried again with the connects: the name may
        // come once the network does.
        if (!resolved) {
            resolved = linkResolve(link, host, port, why);
            if (progress)
                progress->nameNotFound = !resolved;
        }
        // Looked at only between tries, so the notice may come later than its second, and it is
        // dropped once the deadline has passed.
        if (!said && progress && progress->stillWaiting && Clock::now() >= sayAt &&
            Clock::now() < deadline) {
            said = true;
            progress->stillWaiting(progress->data, *progress);
        }
        if (resolved) {
            SocketResult step = linkStartConnect(link, why);
            while (step == SocketPending) {
                // linkFinishConnect may move on to the next address by itself. Only an unchanged
                // index means that this address used up its wait; skipping without that test would
                // rob the next address of its turn.
                const size_t trying = linkAddressIndex(*link);
                const int left = millisecondsUntil(deadline);
                // With 5000 ms left an address gets 1000, with 300 left it gets 300, and with 20
                // left it gets 100, so the last tries may run past the deadline.
                const int waitMs =
                    left > LongestWaitPerAddressMs
                        ? LongestWaitPerAddressMs
                        : (left < ShortestWaitPerAddressMs ? ShortestWaitPerAddressMs : left);
                step = linkFinishConnect(link, waitMs, why);
                if (step == SocketPending && linkAddressIndex(*link) == trying)
                    step = linkSkipAddress(link, why);
            }
            if (step == SocketDone)
                return true;
        }
        const int left = millisecondsUntil(deadline);
        if (left == 0)
            return false;
        // The pause is cut to the time left, so sleeping does not carry the loop far past the
        // deadline.
        std::this_thread::sleep_for(
            std::chrono::milliseconds(left < RetryPauseMs ? left : RetryPauseMs));
    }
}

bool linkConnected(const ViewerLink& link)
{
    return link.socket != InvalidSocket && !link.lost;
}

bool linkSend(ViewerLink* link, const std::string& message)
{
    // Sending on a link that is not connected also marks it lost. sentBytes grows only when the
    // whole message was written.
    if (!linkConnected(*link) ||
        !clientSendAll(link->socket, message.data(), static_cast<int>(message.size()))) {
        link->lost = true;
        return false;
    }
    link->sentBytes += static_cast<long>(message.size());
    return true;
}

LinkReceive linkReceive(ViewerLink* link, int timeoutMs)
{
    if (!linkConnected(*link))
        return LinkGone;
    char buffer[64];
    int received = 0;
    // One call takes at most 64 bytes; what is beyond that waits in the socket for the next call.
    const SocketResult got =
        clientReceive(link->socket, buffer, sizeof buffer, timeoutMs, &received);
    if (got == SocketPending)
        return LinkNothing;
    if (got != SocketDone) {
        link->lost = true;
        return LinkGone;
    }
    link->pending.append(buffer, static_cast<size_t>(received));
    return LinkGotBytes;
}

bool linkTakeReply(ViewerLink* link, std::string* reply)
{
    if (link->pending.size() < ReplyLength)
        return false;
    *reply = link->pending.substr(0, ReplyLength);
    link->pending.erase(0, ReplyLength);
    return true;
}

WaitOutcome linkAwaitReply(ViewerLink* link, int timeoutMs, std::string* reply)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // pending is looked at before the socket, so a reply already there is returned even with a
    // timeout of 0 or on a lost link. The deadline is fixed, so a reply that comes in pieces
    // shares one timeout among them.
    while (!linkTakeReply(link, reply)) {
        LinkReceive got = linkReceive(link, millisecondsUntil(deadline));
        if (got == LinkNothing)
            return NoReplyInTime;
        if (got == LinkGone)
            return ConnectionGone;
    }
    return GotReply;
}

bool linkFinish(ViewerLink* link, int timeoutMs)
{
    if (link->socket == InvalidSocket) {
        return true;
    }
    // Sending is ended before the wait, since the other end closes in answer to it; the receiving
    // side stays open to see that close.
    socketShutdownSend(link->socket);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool ended = link->lost;
    while (!ended) {
        const int left = millisecondsUntil(deadline);
        // Received even with 0 ms left, so a close that has already arrived is still noticed.
        if (linkReceive(link, left) == LinkGone || link->lost) {
            ended = true;
        } else if (left <= 0) {
            break;
        }
        // Replies that arrive now are dropped, so pending does not grow while waiting.
        link->pending.clear();
    }
    linkClose(link);
    return ended;
}

// May be called in any state, connected, connecting or neither; the start of each new connect
// relies on that.
void linkClose(ViewerLink* link)
{
    if (link->socket != InvalidSocket)
        socketCloseOrderly(link->socket);
    clientConnectCancel(&link->connecting);
    link->socket = InvalidSocket;
    link->pending.clear();
    link->lost = false;
}
