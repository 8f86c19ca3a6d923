#include "tools/panel/panel_controls.h"

#include "protocol/protocol.h"
#include "tools/panel/panel_model.h"
#include "tools/panel/panel_outbox.h"
#include "tools/panel/panel_player.h"

namespace {

bool mayAct(const PanelState& state)
{
    return panelReady(state) && !state.player.playing;
}

// A toggle as the absolute command it amounts to, so that a recording
// replays the same whatever the viewer showed before.
ScriptCommand toggledTo(ScriptCommandKind kind, int state)
{
    ScriptCommand command = commandOf(kind);
    command.setTo = state;
    return command;
}

}  // namespace

void chooseMode(PanelState* state, int mode)
{
    if (state->phase != PhaseReady || state->model.ended || state->player.playing || mode < 0 ||
        mode > ModeFfd)
        return;
    queueCommand(state, commandOf(CommandMode, mode), QueueOptions());
}

void toggleSolid(PanelState* state)
{
    if (mayAct(*state) && state->model.known)
        queueCommand(state, toggledTo(CommandSolid, protocolToggled(state->model.solid)),
                     QueueOptions());
}

void toggleObject(PanelState* state)
{
    if (mayAct(*state) && state->model.known)
        queueCommand(state, toggledTo(CommandObject, protocolToggled(state->model.torus)),
                     QueueOptions());
}

void toggleControls(PanelState* state)
{
    if (mayAct(*state) && state->model.known)
        queueCommand(state, toggledTo(CommandControls, protocolToggled(state->model.controls)),
                     QueueOptions());
}

void setElevation(PanelState* state, int code)
{
    if (mayAct(*state) && state->model.known)
        queueDragged(state, CommandElevation, code, CoalesceElevation);
}

void setAzimuth(PanelState* state, int code)
{
    if (mayAct(*state) && state->model.known)
        queueDragged(state, CommandAzimuth, code, CoalesceAzimuth);
}

void switchParameter(PanelState* state)
{
    if (mayAct(*state) && state->model.known && isTaperOrBend(state->model.mode))
        queueCommand(state, commandOf(CommandQuery), QueueOptions());
}

void setParameter(PanelState* state, int parameter, int code)
{
    if (!mayAct(*state) || !state->model.known)
        return;
    int mode = state->model.mode;
    if (mode == ModeTwist && parameter == 0) {
        queueDragged(state, CommandValue, code, CoalesceValue);
        return;
    }
    if (!isTaperOrBend(mode) || parameter < 0 || parameter > 1)
        return;
    if (editedParameter(*state) != parameter)
        switchParameter(state);
    queueDragged(state, CommandValue, code, CoalesceValue);
}

void selectPoint(PanelState* state, int point, int coord)
{
    int mode = state->model.mode;
    if (!mayAct(*state) || !state->model.known || !isNetMode(mode) || point < 0 ||
        point >= netPoints(mode) || coord < 0 || coord >= CoordinateCount)
        return;
    queueCommand(state, commandOf(CommandSelect, point, coord), QueueOptions());
}

void setDisplacement(PanelState* state, int code)
{
    int mode = state->model.mode;
    if (mayAct(*state) && state->model.known && isNetMode(mode) && selectedCode(&state->model))
        queueDragged(state, CommandValue, code, CoalesceValue);
}

void quitViewer(PanelState* state)
{
    if (state->phase == PhaseReady && !state->model.ended) {
        stopScript(state);
        queueCommand(state, commandOf(CommandQuit), QueueOptions());
    }
}
