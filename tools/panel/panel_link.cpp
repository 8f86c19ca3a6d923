#include "tools/panel/panel_link.h"

#include <algorithm>

#include "protocol/session_ports.h"
#include "tools/panel/panel_model.h"
#include "tools/panel/panel_outbox.h"
#include "tools/panel/panel_player.h"
#include "tools/panel/panel_session.h"

void panelInit(PanelState* state, const std::string& host, int port, double nowMs)
{
    *state = PanelState();
    state->host = host;
    state->port = port;
    state->nextConnectMs = nowMs;
    state->phaseSinceMs = nowMs;
    state->session.watchPort = watchPortFor(port);
    state->status = "connecting to " + host + ":" + std::to_string(port) + " ...";
}

bool connectDue(const PanelState& state, double nowMs)
{
    return (state.phase == PhaseConnecting || state.phase == PhaseLost) && !state.connectPending &&
           nowMs >= state.nextConnectMs;
}

void connectionPending(PanelState* state, double nowMs)
{
    // The status stays as it is: a refused try followed by a new one would
    // otherwise flicker between two texts every retry.
    state->connectPending = true;
    state->connectGiveUpMs = nowMs + ConnectPatienceMs;
}

bool connectPatienceOver(const PanelState& state, double nowMs)
{
    return state.connectPending && nowMs >= state.connectGiveUpMs;
}

void connectionMade(PanelState* state, double nowMs)
{
    state->connectPending = false;
    state->model = ViewerModel();
    state->outbox.clear();
    state->due.clear();
    state->firstHandshakeReplyMs = -1;
    state->error.clear();
    state->session.watching = false;
    setLinkPhase(state, PhaseHandshake, nowMs);
    // Through a hub the session's state comes from its watch, and a start
    // state sent now would reset what everyone else set up.
    if (state->session.watchPort != 0) {
        state->status = "connected to " + state->host + ":" + std::to_string(state->port) +
                        "; looking for the hub's watch";
        return;
    }
    startHandshake(state, nowMs);
}

void startHandshake(PanelState* state, double nowMs)
{
    // A viewer that has just started: the panel starts from its start state
    // and makes sure it is heard. The set-mode to taper is exactly that state;
    // two queries (centre, then amount: the amount is edited again) show the
    // viewer reads this connection and how long one of its frames takes.
    // A recording begins here, from the start state; a later viewer's
    // start goes into the recording that runs.
    const bool beginsRecording = state->recorded.empty();
    QueueOptions start;
    start.record = !beginsRecording;
    queueCommand(state, commandOf(CommandMode, ModeTaper), start);
    if (beginsRecording) {
        state->recordFrom = state->model;
        state->recordFromMs = nowMs;
    }
    QueueOptions handshake;
    handshake.record = false;
    handshake.groupStart = false;
    queueCommand(state, commandOf(CommandQuery), handshake);
    queueCommand(state, commandOf(CommandQuery), handshake);
    for (Outgoing& outgoing : state->outbox) {
        if (outgoing.hasReply)
            outgoing.reply.purpose = ReplyForHandshake;
    }
    setLinkPhase(state, PhaseHandshake, nowMs);
    state->status = "connected to " + state->host + ":" + std::to_string(state->port) +
                    "; waiting for the viewer's answer";
}

void connectionFailed(PanelState* state, const std::string& why, double nowMs)
{
    state->connectPending = false;
    state->nextConnectMs = nowMs + ConnectRetryMs;
    // On the viewer's port a session's hub or the viewer may be missing; on
    // another port with a watch, a hub.
    const bool hubPort = state->session.watchPort != 0 && state->port != SessionPort;
    const std::string where = state->host + ":" + std::to_string(state->port) + " (" + why + ")";
    if (hubPort)
        state->status = "nothing listens at " + where +
                        "; trying again. Start the hub (plasticarium-hub) in front of a viewer, "
                        "or run the panel with --launch.";
    else
        state->status = "session or viewer not reachable at " + where +
                        "; trying again. Start one (scripts/run, or the panel with --launch).";
    state->changed = true;
}

void connectionLost(PanelState* state, double nowMs)
{
    stopScript(state);
    state->session.watching = false;
    bool quitting = state->model.ended;
    state->outbox.clear();
    state->due.clear();
    setLinkPhase(state, PhaseLost, nowMs);
    state->nextConnectMs = nowMs + ConnectRetryMs;
    if (quitting) {
        state->status = "the viewer has quit; start a new one and the panel connects to it";
    } else {
        state->error = "connection lost: the viewer has gone away";
        state->status = "trying to connect to a new viewer at " + state->host + ":" +
                        std::to_string(state->port);
    }
}

void panelTick(PanelState* state, double nowMs)
{
    if (state->recordFromMs < 0)
        state->recordFromMs = nowMs;
    if (state->phase == PhaseHandshake && nowMs - state->phaseSinceMs > HandshakeTimeoutMs) {
        setLinkPhase(state, PhaseUnheard, nowMs);
        state->error =
            state->session.watching
                ? "the hub's watch has not told the session's state: is this a "
                  "plasticarium-hub of the same version?"
                : "the viewer does not answer: it already serves another client (it reads "
                  "only its first one). Restart the viewer; the panel connects to the new one.";
    }
    expireReplies(state, nowMs);
    stepScript(state, nowMs);
}

double nextWakeMs(const PanelState& state, double nowMs)
{
    double wake = -1;
    auto consider = [&wake](double at) {
        if (wake < 0 || at < wake)
            wake = at;
    };
    if (state.connectPending)
        consider(state.connectGiveUpMs);
    else if (state.phase == PhaseConnecting || state.phase == PhaseLost)
        consider(state.nextConnectMs);
    if (state.phase == PhaseHandshake)
        consider(state.phaseSinceMs + HandshakeTimeoutMs);
    if (state.session.connectPending)
        consider(state.session.connectGiveUpMs);
    if (outboxWakeMs(state) >= 0)
        consider(outboxWakeMs(state));
    if (playerWakeMs(state) >= 0)
        consider(playerWakeMs(state));
    if (sessionPictureWakeMs(state) >= 0)
        consider(sessionPictureWakeMs(state));
    return wake < 0 ? wake : std::max(wake, nowMs);
}
