/*
 * Keeps two stacks of whole viewer states, one for undo and one for redo, and moves between them
 * by queueing commands. A change calls rememberState first, which pushes the present state and
 * empties the redo stack. Undo and redo share one step with the stacks swapped: it takes the
 * newest state of one, keeps the present state on the other and queues what reaches the state
 * taken.
 */
#include "tools/panel/panel_history.h"

#include <vector>

#include "tools/panel/panel_model.h"
#include "tools/panel/panel_outbox.h"
#include "tools/client/state_commands.h"

namespace {

bool mayGoBack(const PanelState& state)
{
    return panelReady(state) && !state.player.playing && state.model.known;
}

void keep(std::vector<ViewerModel>* steps, const ViewerModel& model)
{
    steps->push_back(model);
    // The oldest state goes first: a 101st push leaves the 2nd to the 101st.
    if (steps->size() > UndoSteps)
        steps->erase(steps->begin());
}

bool stepTo(PanelState* state, std::vector<ViewerModel>* from, std::vector<ViewerModel>* to)
{
    if (from->empty() || !mayGoBack(*state))
        return false;
    // This has to be a copy: pop_back destroys the element.
    const ViewerModel target = from->back();
    from->pop_back();
    keep(to, state->model);
    state->undoRun = CoalesceNone;
    reachState(state, target);
    return true;
}

}  // namespace

void rememberState(PanelState* state, Coalesce run)
{
    // A drag that calls this 30 times with one run keeps only the state before its first move.
    // Leaving the redo states alone here is right, since stepTo ends the run and the next change
    // clears them.
    if (run != CoalesceNone && run == state->undoRun)
        return;
    keep(&state->undoStates, state->model);
    state->redoStates.clear();
    state->undoRun = run;
}

void endChangeRun(PanelState* state)
{
    state->undoRun = CoalesceNone;
}

bool undoChange(PanelState* state)
{
    return stepTo(state, &state->undoStates, &state->redoStates);
}

bool redoChange(PanelState* state)
{
    return stepTo(state, &state->redoStates, &state->undoStates);
}

void reachState(PanelState* state, const ViewerModel& target)
{
    const bool centreToRest = isTaperOrBend(target.mode) && target.mode == state->model.mode &&
                              target.centre == NetRestCode && state->centreTouched;
    const std::vector<ScriptCommand> commands =
        centreToRest ? commandsToSet(target) : commandsToReach(state->model, target);
    for (const ScriptCommand& command : commands)
        queueCommand(state, command, QueueOptions());
}
