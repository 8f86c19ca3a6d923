#include "tools/panel/panel_connection.h"

#include <chrono>
#include <string>
#include <vector>

#include "tools/client/message_encode.h"
#include "tools/client/viewer_link.h"
#include "tools/panel/panel_link.h"
#include "tools/panel/panel_outbox.h"

double panelNowMs()
{
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

namespace {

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
    if (!linkConnected(*link) && link->socket != InvalidSocket) {
        linkClose(link);
        connectionLost(state, panelNowMs());
    }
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
        for (const Outgoing& outgoing : group)
            linkSend(link, encodeMessage(outgoing.command));
    }
    if (link->lost) {
        linkClose(link);
        connectionLost(state, panelNowMs());
    }
}

void closeConnection(PanelState* state)
{
    linkClose(&state->link);
}
