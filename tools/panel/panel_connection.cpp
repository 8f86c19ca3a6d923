#include "tools/panel/panel_connection.h"

#include <chrono>
#include <string>
#include <vector>

#include "platform/stream_server.h"
#include "tools/client/message_encode.h"
#include "tools/client/viewer_link.h"
#include "tools/panel/panel_link.h"
#include "tools/panel/panel_outbox.h"
#include "tools/panel/panel_session.h"

double panelNowMs()
{
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

namespace {

// Right after the link to a hub's port is up: its watch, one port up, tells
// the session. The hub listens there already once it takes clients, so one
// try is enough; nothing there means a viewer on that port, and the usual
// handshake.
void openWatch(PanelState* state, double now)
{
    HubSession* session = &state->session;
    std::string why;
    if (!linkConnect(&session->link, state->host.c_str(), session->watchPort, 0, &why)) {
        startHandshake(state, now);
        return;
    }
    sessionWatchOpened(state, streamLocalName(state->link.socket), now);
}

void readWatch(PanelState* state)
{
    HubSession* session = &state->session;
    if (session->link.socket == InvalidSocket)
        return;
    LinkReceive got;
    while ((got = linkReceive(&session->link, 0)) == LinkGotBytes) {
        std::string bytes;
        bytes.swap(session->link.pending);
        sessionBytes(state, bytes, panelNowMs());
    }
    if (got == LinkGone || session->link.lost) {
        linkClose(&session->link);
        sessionWatchLost(state, panelNowMs());
    }
}

void closeAll(PanelState* state)
{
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
        connectionPending(state, now);
    }
}

}  // namespace

bool resolveViewer(PanelState* state, std::string* why)
{
    return linkResolve(&state->link, state->host.c_str(), state->port, why);
}

void serviceConnection(PanelState* state)
{
    ViewerLink* link = &state->link;
    stepConnect(state, panelNowMs());
    readWatch(state);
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
    if (link->lost)
        closeAll(state);
}

void closeConnection(PanelState* state)
{
    linkClose(&state->session.link);
    linkClose(&state->link);
}
