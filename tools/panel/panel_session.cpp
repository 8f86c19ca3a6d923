/*
 * Turns the text a hub's watch sends into the model the panel shows. Bytes are cut into lines,
 * each line is parsed into an event, and the event updates the forwarded state, the client number
 * or the log. The shown model is then built afresh from the forwarded state, the unechoed bytes
 * and the outbox. sessionWatchOpened has to come first, since lines are dropped while `watching`
 * is false.
 */
#include "tools/panel/panel_session.h"

#include "protocol/protocol.h"
#include "tools/client/hub_watch.h"
#include "tools/client/script_command.h"
#include "tools/client/viewer_model.h"
#include "tools/panel/panel_outbox.h"

namespace {

// Runs after client, join and ready lines alike, because either the ready line or this panel's own
// client number may come last. Until both are in it does nothing, and once the phase is PhaseReady
// it does nothing more.
void adoptSession(PanelState* state, double nowMs)
{
    HubSession* session = &state->session;
    if (!session->ready || session->me < 0 || state->phase == PhaseReady)
        return;
    // Comes before the recording's start is taken below, which copies the model built here.
    sessionRebuildModel(state);
    state->error.clear();
    setLinkPhase(state, PhaseReady, nowMs);
    state->status =
        "following the session at the hub " + state->host + ":" + std::to_string(state->port);
    // A recording that already holds commands keeps the state it began from.
    if (state->recorded.empty()) {
        state->recordFrom = state->model;
        state->recordFromMs = nowMs;
    }
}

std::string clientName(int client)
{
    return "client " + std::to_string(client);
}

}  // namespace

// 0 means no watch. Port 65535 has no port above it, so 65534 is the highest that gets one.
int watchPortFor(int port)
{
    return port == DefaultPort || port >= 65535 ? 0 : port + 1;
}

bool sessionFollowing(const PanelState& state)
{
    return state.session.watching;
}

// Clears what an earlier session left, so that an old half line or old unechoed bytes cannot mix
// with the new one.
void sessionWatchOpened(PanelState* state, const std::string& localName, double nowMs)
{
    HubSession* session = &state->session;
    session->watching = true;
    session->ready = false;
    session->me = -1;
    session->localName = localName;
    session->forwarded = ViewerModel();
    session->unechoed.clear();
    session->partialLine.clear();
    state->status = "connected to the hub at " + state->host + ":" + std::to_string(state->port) +
                    "; reading the session's state";
    state->phaseSinceMs = nowMs;
    state->changed = true;
}

// A line may be split over several reads: "ab\ncd" hands on "ab" and keeps "cd", and a later "e\n"
// then hands on "cde".
void sessionBytes(PanelState* state, const std::string& bytes, double nowMs)
{
    HubSession* session = &state->session;
    session->partialLine += bytes;
    size_t start = 0;
    for (;;) {
        size_t end = session->partialLine.find('\n', start);
        if (end == std::string::npos)
            break;
        sessionLine(state, session->partialLine.substr(start, end - start), nowMs);
        start = end + 1;
    }
    session->partialLine.erase(0, start);
}

void sessionLine(PanelState* state, const std::string& line, double nowMs)
{
    HubSession* session = &state->session;
    if (!session->watching)
        return;
    const WatchEvent event = parseWatchLine(line);
    std::string why;
    // A `return` leaves the shown model as it is; a `break` goes on to the rebuild below.
    switch (event.kind) {
    case WatchGreeting:
    case WatchUnknown:
        return;
    case WatchState:
        if (!readWatchState(line, &session->forwarded, &why))
            addLog(state, "the hub's watch said something the panel cannot read: " + why);
        return;
    case WatchClient:
    case WatchJoin:
        if (event.text == session->localName)
            session->me = event.number;
        else if (event.kind == WatchJoin && session->ready)
            addLog(state, clientName(event.number) + " joined from " + event.text);
        adoptSession(state, nowMs);
        return;
    case WatchReady:
        session->ready = true;
        adoptSession(state, nowMs);
        return;
    case WatchSend:
        // Judged before followMessage changes the forwarded state, as it needs the mode and
        // selection the value met.
        if (event.number != session->me && !event.bytes.empty()) {
            const int kind = protocolDecodeByte(static_cast<unsigned char>(event.bytes[0]));
            const ViewerModel& before = session->forwarded;
            if (kind == SetModeKind)
                state->centreTouched = false;
            else if (kind == SetValueKind && before.mode >= ModeTaper && before.mode <= ModeBend &&
                     before.mode != ModeTwist && before.centreSelected)
                state->centreTouched = true;
        }
        followMessage(&session->forwarded, event.bytes);
        if (event.number == session->me) {
            // Own messages come back in the order sent, so the oldest leaves the front just as the
            // same message enters the forwarded state; the shown model does not jump.
            session->unechoed.erase(0, MessageLength);
        } else {
            // A mode change by someone else makes the replies this panel
            // waits for belong to a state that is gone.
            if (!event.bytes.empty() &&
                protocolDecodeByte(static_cast<unsigned char>(event.bytes[0])) == SetModeKind)
                state->modeEpoch += 1;
            addLog(state, clientName(event.number) + " sent " + escapeBytes(event.bytes));
        }
        break;
    case WatchReply:
        if (event.number != session->me)
            addLog(state, clientName(event.number) + " got " + escapeBytes(event.bytes));
        return;
    case WatchLeave:
    case WatchDrop:
        if (event.number != session->me)
            addLog(state, clientName(event.number) +
                              (event.kind == WatchDrop ? " was dropped by the hub" : " left"));
        return;
    case WatchEnd:
        session->forwarded.ended = true;
        break;
    }
    // Before the ready line the forwarded state may be incomplete, so it is not shown.
    if (session->ready && session->me >= 0)
        sessionRebuildModel(state);
    state->changed = true;
}

void sessionSent(PanelState* state, const std::string& message)
{
    // Raw bytes of a script may be any length; the hub forwards them as
    // whole messages.
    if (state->session.watching)
        state->session.unechoed += message;
}

// A viewer that has ended keeps its state and raises no error; otherwise the model becomes unknown
// while the link's phase stays.
void sessionWatchLost(PanelState* state, double nowMs)
{
    HubSession* session = &state->session;
    if (!session->watching)
        return;
    session->watching = false;
    session->ready = false;
    if (!state->model.ended) {
        state->model.known = false;
        state->error = "the hub's watch broke off: the panel can no longer see what the others "
                       "do. Choose a mode to start again.";
    }
    (void)nowMs;
    state->changed = true;
}

// Replaces the model whole: a change written only to state->model is lost here. Bytes short of a
// full message wait in `unechoed` until the rest is sent.
void sessionRebuildModel(PanelState* state)
{
    ViewerModel model = state->session.forwarded;
    const std::string& unechoed = state->session.unechoed;
    for (size_t at = 0; at + MessageLength <= unechoed.size(); at += MessageLength)
        followMessage(&model, unechoed.substr(at, MessageLength));
    for (const Outgoing& waiting : state->outbox)
        followCommand(&model, waiting.command);
    state->model = model;
    state->changed = true;
}
