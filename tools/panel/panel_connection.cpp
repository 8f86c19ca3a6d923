#include "tools/panel/panel_connection.h"

#include <chrono>
#include <string>
#include <vector>

#include "platform/socket_names.h"
#include "protocol/protocol.h"
#include "tools/client/message_encode.h"
#include "tools/client/viewer_link.h"
#include "tools/panel/panel_link.h"
#include "tools/panel/panel_outbox.h"
#include "tools/panel/panel_session.h"

// The steady clock does not jump when the system time is set, but its zero is arbitrary: compare
// these values just with each other.
double panelNowMs()
{
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

namespace {

constexpr size_t WatchReadPerPass = 1 << 20;

// Right after the link to a hub's port is up: its watch (session_ports.h) tells
// the session. Its connect goes in steps like the link's, on addresses looked
// up at the start; nothing there (refused, or no answer in time) means a
// viewer on that port, and the usual handshake.
void watchConnectEnded(PanelState* state, SocketResult step, double now)
{
    HubSession* session = &state->session;
    session->connectPending = step == SocketPending;
    if (step == SocketDone) {
        // Passes the main link's local address, not the watch's, because the hub lists each client
        // by the address it connected from.
        sessionWatchOpened(state, socketLocalName(state->link.socket), now);
    } else if (step == SocketFailed) {
        linkClose(&session->link);
        startHandshake(state, now);
    }
}

void openWatch(PanelState* state, double now)
{
    HubSession* session = &state->session;
    std::string why;
    const SocketResult step = linkStartConnect(&session->link, &why);
    session->connectGiveUpMs = now + ConnectPatienceMs;
    watchConnectEnded(state, step, now);
}

void stepWatchConnect(PanelState* state, double now)
{
    HubSession* session = &state->session;
    if (!session->connectPending)
        return;
    std::string why;
    SocketResult step = linkFinishConnect(&session->link, 0, &why);
    // The connect is asked first and the deadline looked at second, so one that succeeds on the
    // very pass its time runs out still counts.
    if (step == SocketPending && now >= session->connectGiveUpMs)
        step = SocketFailed;
    watchConnectEnded(state, step, now);
}

void readWatch(PanelState* state)
{
    HubSession* session = &state->session;
    stepWatchConnect(state, panelNowMs());
    if (session->link.socket == InvalidSocket)
        return;
    // What has come, handed over at once: a picture's line is long, and
    // looking for its end after each small read would take long. A pass
    // takes so much at most, so that frames go on while a picture comes.
    LinkReceive got = LinkNothing;
    while (session->link.pending.size() < WatchReadPerPass &&
           (got = linkReceive(&session->link, 0)) == LinkGotBytes) {
    }
    if (!session->link.pending.empty()) {
        std::string bytes;
        bytes.swap(session->link.pending);
        sessionBytes(state, bytes, panelNowMs());
    }
    if (!session->claimOut.empty() && got != LinkGone) {
        linkSend(&session->link, session->claimOut);
        session->claimOut.clear();
    }
    if (got == LinkGone || session->link.lost) {
        linkClose(&session->link);
        sessionWatchLost(state, panelNowMs());
    }
}

// The pending flag is cleared so that a later pass does not pursue a connect on a closed link.
// Both links are closed before the state hears of the loss.
void closeAll(PanelState* state)
{
    state->session.connectPending = false;
    linkClose(&state->link);
    linkClose(&state->session.link);
    connectionLost(state, panelNowMs());
}

// A connect never waits here: it starts when one is due, and each pass looks
// whether it has ended (the loop's poll wakes on the socket's end), or moves
// on once its address has had its time.
void stepConnect(PanelState* state, double now)
{
    ViewerLink* link = &state->link;
    std::string why;
    SocketResult step;
    bool freshAddress = true;
    if (connectDue(*state, now)) {
        step = linkStartConnect(link, &why);
    } else if (connectPatienceOver(*state, now)) {
        step = linkSkipAddress(link, &why);
    } else if (state->connectPending) {
        // Finishing a connect may move on to the next address. Comparing the index before and
        // after shows it: 0 and still 0 is the same attempt, 0 then 1 a new one.
        const size_t trying = linkAddressIndex(*link);
        step = linkFinishConnect(link, 0, &why);
        freshAddress = linkAddressIndex(*link) != trying;
    } else {
        return;
    }
    if (step == SocketDone) {
        connectionMade(state, now);
        if (state->session.watchPort != 0)
            openWatch(state, now);
    } else if (step == SocketFailed) {
        connectionFailed(state, why, now);
    } else if (freshAddress) {
        // Reported just when an address is newly tried; doing so on each waiting pass would make
        // one attempt look like many.
        connectionPending(state, now);
    }
}

}  // namespace

bool resolveViewer(PanelState* state, std::string* why)
{
    if (!linkResolve(&state->link, state->host.c_str(), state->port, why))
        return false;
    const int watchPort = state->session.watchPort;
    // A watch port of 0 means no watch is wanted, so the first lookup alone decides.
    return watchPort == 0 || linkResolve(&state->session.link, state->host.c_str(), watchPort, why);
}

SocketHandle pendingConnect(const PanelState& state)
{
    // The watch's connect starts after the main link is up, so the main link is asked first.
    const SocketHandle link = linkPendingSocket(state.link);
    return link != InvalidSocket ? link : linkPendingSocket(state.session.link);
}

void serviceConnection(PanelState* state)
{
    ViewerLink* link = &state->link;
    stepConnect(state, panelNowMs());
    readWatch(state);
    sessionPictureTick(state, panelNowMs());
    if (!linkConnected(*link) && link->socket != InvalidSocket)
        closeAll(state);
    if (link->socket == InvalidSocket)
        return;
    while (linkReceive(link, 0) == LinkGotBytes) {
    }
    std::string reply;
    while (linkTakeReply(link, &reply))
        replyArrived(state, reply, panelNowMs());
    panelTick(state, panelNowMs());
    for (;;) {
        std::vector<Outgoing> group = takeGroup(state, panelNowMs());
        if (group.empty())
            break;
        for (const Outgoing& outgoing : group) {
            const std::string message = encodeMessage(outgoing.command);
            linkSend(link, message);
            sessionSent(state, message);
        }
    }
    // A picture asked of the hub goes once all that was queued before it
    // has: the hub takes it after as many of this link's messages.
    const std::string pictures = sessionPictureLines(state, link->sentBytes / MessageLength);
    if (!pictures.empty() && !linkSend(&state->session.link, pictures)) {
        linkClose(&state->session.link);
        sessionWatchLost(state, panelNowMs());
    }
    if (link->lost)
        closeAll(state);
}

// Unlike closeAll, this does not report a lost connection to the state.
void closeConnection(PanelState* state)
{
    state->session.connectPending = false;
    linkClose(&state->session.link);
    linkClose(&state->link);
}
