#include "tools/panel/panel_outbox.h"

#include <algorithm>
#include <ctime>

#include "tools/client/script_command.h"
#include "tools/client/viewer_model.h"
#include "protocol/protocol.h"
#include "protocol/watch_lines.h"
#include "tools/panel/panel_model.h"

namespace {

constexpr int LogLines = 3;
constexpr double MinFrameMs = 2;
constexpr double MaxFrameMs = 500;
constexpr double OptionalReplyMs = 1500;

// The last queued group, if it is a drag's value of this slot that has not
// gone yet: a newer value replaces it instead of queueing behind it.
Outgoing* coalescible(PanelState* state, Coalesce slot)
{
    for (auto it = state->outbox.rbegin(); it != state->outbox.rend(); ++it) {
        if (it->groupStart)
            return it->coalesce == slot ? &*it : nullptr;
    }
    return nullptr;
}

// Queries that change nothing and whose replies show that the viewer has
// read all before them: after a value, the next value waits for them.
void queueConfirmation(PanelState* state)
{
    QueueOptions confirm;
    confirm.record = false;
    confirm.groupStart = false;
    int mode = state->model.mode;
    if (isTaperOrBend(mode)) {
        // Two queries switch the edited parameter there and back.
        queueCommand(state, commandOf(CommandQuery), confirm);
        queueCommand(state, commandOf(CommandQuery), confirm);
    } else if (isNetMode(mode) && selectedCode(&state->model)) {
        queueCommand(state, commandOf(CommandSelect, state->model.selPoint, state->model.selCoord),
                     confirm);
    }
}

// The code a dragged message would change, as the panel shows it now.
int presentCode(const PanelState& state, ScriptCommandKind kind)
{
    if (kind == CommandElevation)
        return state.model.elevation;
    if (kind == CommandAzimuth)
        return state.model.azimuth;
    if (isNetMode(state.model.mode))
        return displacementCode(state);
    return parameterCode(state, editedParameter(state));
}

// A reply belongs to the state it was asked in: one that arrives after a
// mode change has gone out, or while a newer value for it waits, is stale.
bool replyStillMeant(const PanelState& state, const DueReply& reply)
{
    if (reply.epoch != state.modeEpoch || reply.mode != state.model.mode || !state.model.known)
        return false;
    for (const Outgoing& waiting : state.outbox) {
        ScriptCommandKind kind = waiting.command.kind;
        if (kind == CommandMode || kind == CommandValue || kind == CommandRaw)
            return false;
    }
    return true;
}

// What the reply set, or -1 when it was not taken: the code the slider
// keeps, which may stand one above the reply.
int applyReply(PanelState* state, const DueReply& reply, int code, double nowMs)
{
    int kept = -1;
    switch (reply.purpose) {
    case ReplyForHandshake:
        if (state->firstHandshakeReplyMs < 0) {
            state->firstHandshakeReplyMs = nowMs;
        } else {
            // Back-to-back queries are read one per viewer frame.
            state->frameMs =
                std::clamp(nowMs - state->firstHandshakeReplyMs, MinFrameMs, MaxFrameMs);
            setLinkPhase(state, PhaseReady, nowMs);
            state->error.clear();
        }
        break;
    case ReplyForParameter:
        if (replyStillMeant(*state, reply)) {
            int* target = reply.parameter ? &state->model.centre : &state->model.amount;
            *target = reconcileCode(*target, code);
            kept = *target;
        }
        break;
    case ReplyForPoint:
        if (replyStillMeant(*state, reply) && state->model.selPoint == reply.point &&
            state->model.selCoord == reply.coord) {
            if (int* target = netCode(&state->model, reply.mode, reply.point, reply.coord)) {
                *target = reconcileCode(*target, code);
                kept = *target;
            }
        }
        break;
    case ReplyForRaw:
        break;
    }
    return kept;
}

// "14:03:12" for that moment, in local time.
std::string clockTime(std::time_t when)
{
    char text[16] = "";
    // The panel has one thread: localtime's shared result is safe here.
    if (const std::tm* local = std::localtime(&when))
        std::strftime(text, sizeof text, "%H:%M:%S", local);
    return text;
}

}  // namespace

void setLinkPhase(PanelState* state, LinkPhase phase, double nowMs)
{
    state->phase = phase;
    state->phaseSinceMs = nowMs;
    state->changed = true;
}

void queueDragged(PanelState* state, ScriptCommandKind kind, int code, Coalesce slot)
{
    code = std::clamp(code, LowestValidCode, HighestValidCode);
    // A key held at the end of a slider's run sends nothing more.
    if (code == presentCode(*state, kind))
        return;
    if (Outgoing* waiting = coalescible(state, slot)) {
        ScriptCommand replaced = waiting->command;
        replaced.number = code;
        // Follow the new code as if the old one had never been queued: it
        // sets the same field absolutely.
        followCommand(&state->model, replaced);
        waiting->command = replaced;
        state->changed = true;
        return;
    }
    QueueOptions options;
    options.coalesce = slot;
    queueCommand(state, commandOf(kind, code), options);
    queueConfirmation(state);
}

void addLog(PanelState* state, const std::string& line)
{
    state->log.push_back(line);
    if (state->log.size() > LogLines)
        state->log.erase(state->log.begin());
    state->changed = true;
}

void queueCommand(PanelState* state, const ScriptCommand& sent, const QueueOptions& options)
{
    // An absolute toggle that the viewer satisfies already sends nothing.
    if (sent.setTo != ToggleOnly && messageFor(state->model, sent).empty())
        return;
    Outgoing outgoing;
    outgoing.command = sent;
    outgoing.record = options.record;
    outgoing.groupStart = options.groupStart;
    outgoing.coalesce = options.coalesce;
    ReplyExpectation expectation = expectedReply(state->model, sent);
    if (expectation != ReplyNone) {
        DueReply& reply = outgoing.reply;
        outgoing.hasReply = true;
        reply.mode = state->model.mode;
        reply.epoch = state->modeEpoch + (sent.kind == CommandRaw ? 1 : 0);
        reply.fromScript = options.fromScript;
        reply.optional = expectation != ReplyOne;
        reply.asked = commandText(sent);
        if (sent.kind == CommandRaw) {
            reply.purpose = ReplyForRaw;
        } else if (sent.kind == CommandSelect) {
            reply.purpose = ReplyForPoint;
            reply.point = sent.number;
            reply.coord = sent.coord;
        } else {
            reply.purpose = ReplyForParameter;
            reply.parameter = 1 - state->model.centreSelected;
        }
    }
    if (sent.kind == CommandMode || sent.kind == CommandRaw)
        state->modeEpoch += 1;
    if (sent.kind == CommandMode)
        state->centreTouched = false;
    else if (sent.kind == CommandRaw ||
             (sent.kind == CommandValue && isTaperOrBend(state->model.mode) &&
              state->model.centreSelected))
        state->centreTouched = true;
    followCommand(&state->model, sent);
    state->outbox.push_back(outgoing);
    state->changed = true;
}

bool panelReady(const PanelState& state)
{
    return state.phase == PhaseReady && !state.model.ended;
}

std::vector<Outgoing> takeGroup(PanelState* state, double nowMs)
{
    std::vector<Outgoing> group;
    if (state->outbox.empty() || !state->due.empty())
        return group;
    if (state->phase != PhaseReady && state->phase != PhaseHandshake)
        return group;
    // What has no reply to wait for is paced by the viewer's frame: one
    // message per frame is all it reads.
    if (nowMs < state->lastGroupMs + state->frameMs * state->lastGroupLength)
        return group;
    do {
        group.push_back(state->outbox.front());
        state->outbox.pop_front();
    } while (!state->outbox.empty() && !state->outbox.front().groupStart);
    bool awaitsReply = false;
    for (Outgoing& outgoing : group) {
        if (outgoing.hasReply) {
            outgoing.reply.sentMs = nowMs;
            state->due.push_back(outgoing.reply);
            awaitsReply = true;
        }
        if (outgoing.record)
            state->recorded.push_back({nowMs, outgoing.command});
    }
    state->lastGroupMs = nowMs;
    state->changed = true;
    // After a reply the viewer has read everything before it.
    state->lastGroupLength = awaitsReply ? 0 : static_cast<int>(group.size());
    return group;
}

void replyArrived(PanelState* state, const std::string& reply, double nowMs)
{
    state->changed = true;
    if (state->due.empty()) {
        addLog(state, "unexpected bytes from the viewer: " + watchEscape(reply));
        return;
    }
    DueReply due = state->due.front();
    state->due.pop_front();
    if (state->phase == PhaseUnheard) {
        setLinkPhase(state, PhaseHandshake, nowMs);
        state->error.clear();
    }
    int code = -1;
    const bool digits = protocolParseReply(reply, &code);
    if (due.fromScript || due.purpose == ReplyForRaw)
        addLog(state, "reply " + watchEscape(reply));
    if (due.purpose != ReplyForHandshake) {
        state->lastReply = "the viewer replied " + watchEscape(reply) + " to " + due.asked;
        state->lastReplyAt = clockTime(std::time(nullptr));
        state->lastReplyFor = due;
    }
    if (!digits) {
        addLog(state, "the viewer sent " + watchEscape(reply) + ", not three digits");
        return;
    }
    const int kept = applyReply(state, due, code, nowMs);
    state->lastReplyModel = state->model;
    if (kept == code + 1)
        state->lastReply += "; the slider keeps code " + protocolReplyText(kept) +
                            ", which reads back as " + protocolReplyText(code) +
                            ": a reply truncates the value";
    else if (kept == NetRestCode && due.purpose == ReplyForParameter && due.parameter == 1 &&
             !state->centreTouched)
        state->lastReply += ", the code of the centre at rest (0)";
}

bool lastReplyCurrent(const PanelState& state)
{
    const ViewerModel& then = state.lastReplyModel;
    const ViewerModel& now = state.model;
    if (state.lastReply.empty() || !now.known || now.mode != then.mode)
        return false;
    switch (state.lastReplyFor.purpose) {
    case ReplyForParameter:
        return now.amount == then.amount && now.centre == then.centre;
    case ReplyForPoint:
        return now.surface == then.surface && now.lattice == then.lattice;
    case ReplyForHandshake:
    case ReplyForRaw:
        break;
    }
    return now.solid == then.solid && now.torus == then.torus && now.controls == then.controls &&
           now.elevation == then.elevation && now.azimuth == then.azimuth &&
           now.amount == then.amount && now.centre == then.centre &&
           now.centreSelected == then.centreSelected && now.selPoint == then.selPoint &&
           now.selCoord == then.selCoord && now.surface == then.surface &&
           now.lattice == then.lattice;
}

void expireReplies(PanelState* state, double nowMs)
{
    if (state->due.empty())
        return;
    const DueReply& oldest = state->due.front();
    double limit = oldest.optional ? OptionalReplyMs : ReplyTimeoutMs;
    if (state->phase == PhaseReady && nowMs - oldest.sentMs > limit) {
        if (!oldest.optional) {
            state->error = "a reply did not come within 5 s; the panel no longer trusts "
                           "what it follows: choose a mode to start again";
            state->model.known = false;
        }
        state->due.pop_front();
        state->changed = true;
    }
}

double outboxWakeMs(const PanelState& state)
{
    if (!state.due.empty()) {
        const DueReply& oldest = state.due.front();
        return oldest.sentMs + (oldest.optional ? OptionalReplyMs : ReplyTimeoutMs);
    }
    if (!state.outbox.empty())
        return state.lastGroupMs + state.frameMs * state.lastGroupLength;
    return -1;
}
