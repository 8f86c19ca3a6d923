/*
 * Turns an action on a control into the commands the viewer needs. A change is checked against
 * what the panel may do now, noted for undo, and then queued. That order matters, because the undo
 * note copies state->model and queueing moves the model on at once. Slider moves share a
 * coalescing slot between rememberState and queueDragged, so a drag is one undo step, while
 * toggles and mode changes are a step each. Resets that touch several values edit a copy of the
 * model and let reachState find the commands.
 */
#include "tools/panel/panel_controls.h"

#include <algorithm>

#include "protocol/protocol.h"
#include "tools/panel/panel_history.h"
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
    // The phase is tested directly, not through mayAct, because this must also work while the
    // state is unknown. Choosing a mode is what makes it known again.
    if (state->phase != PhaseReady || state->model.ended || state->player.playing || mode < 0 ||
        mode > ModeFfd)
        return;
    // An unknown state is no use as an undo target, so no step is noted for it.
    if (state->model.known)
        rememberState(state, CoalesceNone);
    // The camera is copied before the mode command is queued, since queueing already resets it in
    // the model.
    const bool keep = state->keepCamera && state->model.known;
    const int elevation = state->model.elevation;
    const int azimuth = state->model.azimuth;
    queueCommand(state, commandOf(CommandMode, mode), QueueOptions());
    // The viewer puts the camera back to 0 on a mode change; the panel
    // sends back the one it had.
    if (keep && elevation != state->model.elevation)
        queueCommand(state, commandOf(CommandElevation, elevation), QueueOptions());
    // Comparing with the model after the reset saves needless messages: with elevation 30 and
    // azimuth 0 before, the mode and the elevation are queued but no azimuth.
    if (keep && azimuth != state->model.azimuth)
        queueCommand(state, commandOf(CommandAzimuth, azimuth), QueueOptions());
}

void toggleSolid(PanelState* state)
{
    // The state must be known here, because the absolute value to send is worked out from the one
    // the model holds.
    if (mayAct(*state) && state->model.known) {
        rememberState(state, CoalesceNone);
        queueCommand(state, toggledTo(CommandSolid, protocolToggled(state->model.solid)),
                     QueueOptions());
    }
}

void toggleObject(PanelState* state)
{
    if (mayAct(*state) && state->model.known) {
        rememberState(state, CoalesceNone);
        queueCommand(state, toggledTo(CommandObject, protocolToggled(state->model.torus)),
                     QueueOptions());
    }
}

void toggleControls(PanelState* state)
{
    if (mayAct(*state) && state->model.known) {
        rememberState(state, CoalesceNone);
        queueCommand(state, toggledTo(CommandControls, protocolToggled(state->model.controls)),
                     QueueOptions());
    }
}

void setElevation(PanelState* state, int code)
{
    // A key held at the end of the run is no change to undo.
    code = std::clamp(code, LowestValidCode, HighestValidCode);
    if (mayAct(*state) && state->model.known && code != state->model.elevation) {
        // The first move of a drag stores the state before it. Later moves carry the same slot and
        // add no step, so undo returns to where the drag began.
        rememberState(state, CoalesceElevation);
        queueDragged(state, CommandElevation, code, CoalesceElevation);
    }
}

void setAzimuth(PanelState* state, int code)
{
    code = std::clamp(code, LowestValidCode, HighestValidCode);
    if (mayAct(*state) && state->model.known && code != state->model.azimuth) {
        rememberState(state, CoalesceAzimuth);
        queueDragged(state, CommandAzimuth, code, CoalesceAzimuth);
    }
}

void switchParameter(PanelState* state)
{
    if (mayAct(*state) && state->model.known && isTaperOrBend(state->model.mode)) {
        // Both parameters use CoalesceValue. Without ending the run, moving the amount and then
        // the centre would merge into one undo step.
        endChangeRun(state);
        queueCommand(state, commandOf(CommandQuery), QueueOptions());
    }
}

void setParameter(PanelState* state, int parameter, int code)
{
    if (!mayAct(*state) || !state->model.known)
        return;
    int mode = state->model.mode;
    if (mode == ModeTwist && parameter == 0) {
        // An unchanged code adds no undo step, though the value is still queued.
        if (std::clamp(code, LowestValidCode, HighestValidCode) != state->model.amount)
            rememberState(state, CoalesceValue);
        queueDragged(state, CommandValue, code, CoalesceValue);
        return;
    }
    if (!isTaperOrBend(mode) || parameter < 0 || parameter > 1)
        return;
    // A value goes to whichever parameter is being edited, so the switch has to be queued before
    // the value. It also ends the undo run of the other parameter.
    if (editedParameter(*state) != parameter)
        switchParameter(state);
    if (std::clamp(code, LowestValidCode, HighestValidCode) != parameterCode(*state, parameter))
        rememberState(state, CoalesceValue);
    queueDragged(state, CommandValue, code, CoalesceValue);
}

void selectPoint(PanelState* state, int point, int coord)
{
    int mode = state->model.mode;
    if (!mayAct(*state) || !state->model.known || !isNetMode(mode) || point < 0 ||
        point >= netPoints(mode) || coord < 0 || coord >= CoordinateCount)
        return;
    // Selecting is no undo step itself, but it ends the run, since all coordinates share
    // CoalesceValue and the next one's moves must not join this one's.
    endChangeRun(state);
    queueCommand(state, commandOf(CommandSelect, point, coord), QueueOptions());
}

void setDisplacement(PanelState* state, int code)
{
    int mode = state->model.mode;
    // selectedCode gives null when the selection lies outside the net, and then there is no
    // coordinate to set.
    if (mayAct(*state) && state->model.known && isNetMode(mode) && selectedCode(&state->model)) {
        if (std::clamp(code, LowestValidCode, HighestValidCode) != displacementCode(*state))
            rememberState(state, CoalesceValue);
        queueDragged(state, CommandValue, code, CoalesceValue);
    }
}

void toggleKeepCamera(PanelState* state)
{
    // This sends nothing to the viewer, so it needs no mayAct; chooseMode reads the flag at the
    // next mode change.
    state->keepCamera = !state->keepCamera;
    state->changed = true;
}

void resetSlider(PanelState* state, PanelSlider slider)
{
    if (!mayAct(*state) || !state->model.known)
        return;
    const int mode = state->model.mode;
    // Ending the run both before and after makes the reset a step of its own, even between two
    // drags of the same slider.
    endChangeRun(state);
    switch (slider) {
    case SliderElevation:
        setElevation(state, 0);
        break;
    case SliderAzimuth:
        setAzimuth(state, 0);
        break;
    case SliderAmount:
        if (mode >= ModeTaper && mode <= ModeBend)
            setParameter(state, 0,
                         protocolCodeOfValue(quantityOf(mode, 0), protocolModeReset(mode).amount));
        break;
    case SliderCentre:
        // A centre dragged away and back can show the rest code without being exactly 0, so
        // centreTouched counts as well as the code.
        if (isTaperOrBend(mode) && (state->centreTouched || state->model.centre != NetRestCode)) {
            rememberState(state, CoalesceNone);
            ViewerModel target = state->model;
            target.centre = NetRestCode;
            reachState(state, target);
        }
        break;
    case SliderDisplacement:
        setDisplacement(state, NetRestCode);
        break;
    }
    endChangeRun(state);
}

void resetNet(PanelState* state)
{
    const int mode = state->model.mode;
    if (!mayAct(*state) || !state->model.known || !isNetMode(mode))
        return;
    // Only the net of the present mode is changed in the copy, so the camera and the other
    // settings stay as they are.
    ViewerModel target = state->model;
    for (int point = 0; point < netPoints(mode); ++point) {
        for (int coord = 0; coord < CoordinateCount; ++coord)
            *netCode(&target, mode, point, coord) = NetRestCode;
    }
    rememberState(state, CoalesceNone);
    endChangeRun(state);
    reachState(state, target);
}

void resetView(PanelState* state)
{
    if (!mayAct(*state) || !state->model.known)
        return;
    // Both angles go into one target, which makes them a single undo step where two setter calls
    // would make two.
    ViewerModel target = state->model;
    target.elevation = 0;
    target.azimuth = 0;
    rememberState(state, CoalesceNone);
    endChangeRun(state);
    reachState(state, target);
}

void quitViewer(PanelState* state)
{
    // A playing script does not block quitting; it is stopped first.
    if (state->phase == PhaseReady && !state->model.ended) {
        stopScript(state);
        queueCommand(state, commandOf(CommandQuit), QueueOptions());
    }
}
