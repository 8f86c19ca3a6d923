#pragma once
// The messages on their way to the viewer and the replies coming back: the
// one way a message gets queued (it is followed into the model and the mirror
// at once, and the reply it will bring is noted), the latest-value-wins
// slots of a dragged slider, the pace at which groups leave, what each reply
// changes, and the replies that do not come. Times are milliseconds on any
// steady clock.

#include <string>
#include <vector>

#include "tools/panel/panel_state.h"

// How a message is queued.
struct QueueOptions {
    bool record = true;
    bool groupStart = true;
    bool fromScript = false;
    Coalesce coalesce = CoalesceNone;
};

void queueCommand(PanelState* state, const ScriptCommand& command, const QueueOptions& options);

// A value of a slider being dragged (elevation, azimuth or value): clamped to
// the codes, nothing when it is the code shown already, replacing the slot's
// value that has not gone yet, else queued with the queries that confirm it.
void queueDragged(PanelState* state, ScriptCommandKind kind, int code, Coalesce slot);

// A line for the window's log (kept to its last lines).
void addLog(PanelState* state, const std::string& line);

void setLinkPhase(PanelState* state, LinkPhase phase, double nowMs);

// The viewer has answered and quit has not been sent: the outbox takes the
// controls' messages.
bool panelReady(const PanelState& state);

// The next group of messages that may go now, or an empty vector. What it
// returns counts as sent: the replies it asks for are due from nowMs.
std::vector<Outgoing> takeGroup(PanelState* state, double nowMs);

// One whole three-byte reply.
void replyArrived(PanelState* state, const std::string& reply, double nowMs);

// Whether the last reply still tells of the state: the mode is the one it
// came in and what it answered (the parameter, the net; all of the state
// for a raw message's reply) has not moved since. The reply line shows only
// then, so it never contradicts a slider.
bool lastReplyCurrent(const PanelState& state);

// Gives up on the oldest due reply once its time is over; one that had to
// come leaves the state unknown.
void expireReplies(PanelState* state, double nowMs);

// The next moment expireReplies or takeGroup has work, or a negative number
// when only a reply can bring some.
double outboxWakeMs(const PanelState& state);
