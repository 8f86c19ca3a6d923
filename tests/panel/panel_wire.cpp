#include "tests/panel/panel_wire.h"

#include <cstdio>
#include <vector>

#include "tools/client/message_encode.h"
#include "tools/panel/panel_link.h"
#include "tools/panel/panel_model.h"
#include "tools/panel/panel_outbox.h"

namespace {

// For point 5, coordinate 2 the code is element 5 * 3 + 2 = 17 of the net; a purpose not handled
// here gets 499.
std::string believedReply(const PanelState& state, const DueReply& due)
{
    int code = 499;
    if (due.purpose == ReplyForParameter)
        code = parameterCode(state, due.parameter);
    else if (due.purpose == ReplyForPoint && due.mode == ModeSurface)
        code = state.model.surface[due.point * 3 + due.coord];
    else if (due.purpose == ReplyForPoint)
        code = state.model.lattice[due.point * 3 + due.coord];
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03d", code);
    return digits;
}

}  // namespace

// Sends everything the pace allows at the present time, answering every
// reply that is due at once.
void pump(Wire* wire)
{
    for (;;) {
        std::vector<Outgoing> group = takeGroup(&wire->state, wire->now);
        if (group.empty())
            return;
        for (const Outgoing& outgoing : group)
            wire->sent += encodeMessage(outgoing.command);
        for (const Outgoing& outgoing : group) {
            if (!outgoing.hasReply)
                continue;
            std::string reply = believedReply(wire->state, outgoing.reply);
            // A scripted reply goes before the believed one and is used once.
            if (!wire->replies.empty()) {
                reply = wire->replies.front();
                wire->replies.pop_front();
            }
            replyArrived(&wire->state, reply, wire->now);
        }
    }
}

// Lets `ms` pass, sending what falls due on the way.
void advance(Wire* wire, double ms)
{
    double end = wire->now + ms;
    while (wire->now < end) {
        wire->now += 1;
        // The tick comes before pump, so what it queues can leave in the same millisecond.
        panelTick(&wire->state, wire->now);
        pump(wire);
    }
}

// A panel that has connected and been answered, its frame measured as 16 ms.
void readyWire(Wire* wire)
{
    panelInit(&wire->state, "127.0.0.1", 55555, 0);
    connectionMade(&wire->state, 0);
    // A viewer alone: nothing answers where the session's watch would be.
    startHandshake(&wire->state, 0);
    std::vector<Outgoing> group = takeGroup(&wire->state, 0);
    for (const Outgoing& outgoing : group)
        wire->sent += encodeMessage(outgoing.command);
    replyArrived(&wire->state, "499", 10);
    replyArrived(&wire->state, "000", 26);
    wire->now = 100;
}

std::string sentAfter(Wire* wire, void (*act)(PanelState*))
{
    wire->sent.clear();
    act(&wire->state);
    advance(wire, 200);
    return wire->sent;
}
