/*
 * Turns the messages the panel has sent into a script text, and plays such a script back through
 * queueCommand. playScript checks the lines and loads them into state->player; from then on
 * stepScript has to be called repeatedly, as it queues at most one message a call. Waits and sweep
 * steps are held as a moment in resumeAtMs, which playerWakeMs gives out so that the caller knows
 * when to step again.
 */
#include "tools/panel/panel_player.h"

#include <cmath>

#include <algorithm>

#include "tools/client/message_encode.h"
#include "tools/panel/panel_outbox.h"
#include "tools/client/state_commands.h"

namespace {

// Pauses shorter than this are the time a message takes to go, not a pause
// the user made.
constexpr double ShortestWaitMs = 10;

void finishScript(PanelState* state, const std::string& how)
{
    // Logged before the reset, which wipes the name this line needs.
    addLog(state, "script " + state->player.name + " " + how);
    state->player = ScriptPlayer();
}

}  // namespace

std::string recordedScript(const PanelState& state)
{
    std::string text = "# Recorded by plasticarium-panel. It begins by setting the whole state\n"
                       "# the recording began from, so it replays the same into any viewer:\n"
                       "# play it with plasticarium-remote -f FILE or the panel's Play script.\n";
    for (const ScriptCommand& command : commandsToSet(state.recordFrom))
        text += commandText(command) + "\n";
    // The 2 s is written out in the text, so it has to change together with MaxRecordedWaitMs.
    text += state.recordRealTime ? "# What was done, with its pauses:\n"
                                 : "# What was done, pauses of over 2 s cut to 2 s:\n";
    for (size_t at = 0; at < state.recorded.size(); ++at) {
        const RecordedCommand& sent = state.recorded[at];
        // The first command is timed from recordFromMs, each later one from the command before it;
        // a start still at -1 has no time yet and gives no pause. Commands at 1000 and 6000 ms
        // give 5000, cut to MaxRecordedWaitMs unless real time is kept, while a gap of 4 ms gets
        // no wait line.
        const double since = at > 0 ? state.recorded[at - 1].atMs : state.recordFromMs;
        double pause = since < 0 ? 0 : sent.atMs - since;
        if (!state.recordRealTime)
            pause = std::min(pause, MaxRecordedWaitMs);
        if (pause >= ShortestWaitMs)
            text += "wait " + std::to_string(static_cast<long>(std::lround(pause))) + "\n";
        text += commandText(sent.command) + "\n";
    }
    return text;
}

bool startRecording(PanelState* state)
{
    // The script must open by setting the whole state, so a model with unknown parts cannot be its
    // start.
    if (!state->model.known || !state->model.togglesKnown)
        return false;
    state->recordFrom = state->model;
    state->recordFromMs = -1;
    state->recorded.clear();
    state->changed = true;
    return true;
}

bool playScript(PanelState* state, const std::string& name, std::vector<ScriptLine> lines,
                std::vector<std::string>* problems)
{
    if (!panelReady(*state) || state->player.playing) {
        problems->push_back("the panel is not connected to a viewer that answers");
        return false;
    }
    if (!checkScript(state->model, &lines, problems))
        return false;
    state->player = ScriptPlayer();
    state->player.playing = true;
    state->player.lines = lines;
    state->player.name = name;
    addLog(state, "playing " + name + " (" + std::to_string(lines.size()) + " lines)");
    return true;
}

void stopScript(PanelState* state)
{
    if (state->player.playing)
        finishScript(state, "stopped");
}

void stepScript(PanelState* state, double nowMs)
{
    ScriptPlayer* player = &state->player;
    // One message at a time, each after the one before has gone and been
    // answered, so a script never runs ahead of the viewer.
    while (player->playing && state->outbox.empty() && state->due.empty() &&
           nowMs >= player->resumeAtMs) {
        QueueOptions options;
        options.fromScript = true;
        // While a sweep runs, next stays on its line, because the target and stepMs are read from
        // there; it moves on only with the last value, which is also held for stepMs.
        if (player->sweepNext < player->sweep.size()) {
            const ScriptCommand& sweep = player->lines[player->next].command;
            ScriptCommand step;
            step.kind = sweep.sweepTarget;
            step.number = player->sweep[player->sweepNext++];
            queueCommand(state, step, options);
            player->resumeAtMs = nowMs + sweep.stepMs;
            if (player->sweepNext == player->sweep.size()) {
                player->sweep.clear();
                player->sweepNext = 0;
                player->next += 1;
            }
            return;
        }
        if (player->next >= player->lines.size()) {
            finishScript(state, "done");
            return;
        }
        const ScriptLine& line = player->lines[player->next];
        switch (line.command.kind) {
        case CommandWait:
            // A wait of 500 met at 1000 ms sets 1500, and the loop condition then ends this call.
            player->resumeAtMs = nowMs + line.command.number;
            player->next += 1;
            break;
        case CommandMark:
            addLog(state, "mark " + line.command.bytes);
            player->next += 1;
            break;
        case CommandSweep:
            // Only lays out the codes; the next turn of the loop sends the first of them within
            // the same call.
            player->sweep = sweepCodes(line.command);
            player->sweepNext = 0;
            break;
        default:
            queueCommand(state, line.command, options);
            player->next += 1;
            return;
        }
    }
}

double playerWakeMs(const PanelState& state)
{
    if (state.player.playing && state.outbox.empty() && state.due.empty())
        return state.player.resumeAtMs;
    return -1;
}
