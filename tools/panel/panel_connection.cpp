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

void serviceConnection(PanelState* state)
{
    ViewerLink* link = &state->link;
    double now = panelNowMs();
    if (connectDue(*state, now)) {
        std::string why;
        if (linkConnect(link, state->host.c_str(), state->port, 0, &why))
            connectionMade(state, now);
        else
            connectionFailed(state, why, now);
    }
    if (!linkConnected(*link) && link->socket != NoClientSocket) {
        linkClose(link);
        connectionLost(state, panelNowMs());
    }
    if (link->socket == NoClientSocket)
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
