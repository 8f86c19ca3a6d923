/*
 * Turns one key at a time into a control, a file action or a history step, or into a field of the
 * panel's state such as the focus or an open question. While a question is open it takes every
 * key, so nothing else acts until it is answered. The arrow and page keys move the slider that has
 * the focus; for the value slider, the mode and the edited parameter decide which value that is.
 */
#include "tools/panel/panel_keys.h"

#include <chrono>

#include "tools/panel/panel_controls.h"
#include "tools/panel/panel_files.h"
#include "tools/panel/panel_history.h"
#include "tools/panel/panel_model.h"
#include "tools/panel/panel_outbox.h"
#include "tools/panel/panel_pictures.h"
#include "tools/panel/panel_player.h"
#include "tools/panel/panel_session.h"

namespace {

void stepPoint(PanelState* state, int delta)
{
    int mode = state->model.mode;
    if (!isNetMode(mode))
        return;
    int points = netPoints(mode);
    // Adding the number of points keeps the left side of % from going negative: in a net of 16,
    // point 0 with delta -1 gives 15, and point 15 with delta 1 gives 0. This holds while delta is
    // not below minus the number of points.
    int point = (state->model.selPoint + delta + points) % points;
    selectPoint(state, point, state->model.selCoord);
}

bool answerQuestion(PanelState* state, int key)
{
    PanelUi* ui = &state->ui;
    // Quitting has a third answer, k, so it is handled apart from the yes or no of overwriting.
    if (ui->question == QuestionQuit) {
        answerQuit(state, key);
        return true;
    }
    bool yes = key == 'y' || key == KeyEnter;
    bool no = key == 'n' || key == KeyEscape;
    if (yes || no)
        answerOverwrite(state, yes);
    // A key that answers nothing is used up as well: the question stays open and the key does not
    // reach the controls behind it.
    return true;
}

void resetFocused(PanelState* state)
{
    switch (state->ui.focus) {
    case FocusElevation:
        resetSlider(state, SliderElevation);
        return;
    case FocusAzimuth:
        resetSlider(state, SliderAzimuth);
        return;
    case FocusValue:
        break;
    }
    // The value slider has no fixed meaning: in a net mode it is the selected coordinate's
    // displacement, otherwise the parameter being edited, where 0 is the amount and anything else
    // the centre.
    if (isNetMode(state->model.mode))
        resetSlider(state, SliderDisplacement);
    else
        resetSlider(state, editedParameter(*state) ? SliderCentre : SliderAmount);
}

}  // namespace

void answerQuit(PanelState* state, int key)
{
    PanelUi* ui = &state->ui;
    const bool all = key == 'y' || key == KeyEnter;
    // Without a launched session k is no answer, and the question stays open.
    const bool keep = key == 'k' && ui->launched;
    if (!all && !keep && key != 'n' && key != KeyEscape)
        return;
    // For n and Esc both flags are false, so they pass this block and only close the question.
    if (all || keep) {
        quitViewer(state);
        // In a session this panel started, the hub ends with the viewer,
        // and the panel with them unless it is kept to start a new one.
        ui->closeAfterQuit = all && ui->launched;
    }
    ui->question = QuestionNone;
    state->changed = true;
}

// The new code is the followed one plus delta, handed to the setter with no range check here: from
// code 5, Page Down asks for -5.
void stepFocused(PanelState* state, int delta)
{
    switch (state->ui.focus) {
    case FocusElevation:
        setElevation(state, state->model.elevation + delta);
        return;
    case FocusAzimuth:
        setAzimuth(state, state->model.azimuth + delta);
        return;
    case FocusValue:
        break;
    }
    int mode = state->model.mode;
    if (mode == ModeSurface || mode == ModeFfd) {
        setDisplacement(state, displacementCode(*state) + delta);
    } else {
        int parameter = editedParameter(*state);
        setParameter(state, parameter, parameterCode(*state, parameter) + delta);
    }
}

bool handlePanelKey(PanelState* state, int key)
{
    PanelUi* ui = &state->ui;
    // This must come before the keys below, because y and n mean something else there: y selects a
    // coordinate and n puts the net at rest.
    if (ui->question != QuestionNone)
        return answerQuestion(state, key);
    if (key >= '1' && key <= '5') {
        // Key 1 gives mode 0 and key 5 gives mode 4.
        chooseMode(state, key - '1');
        return true;
    }
    switch (key) {
    case 'w':
        toggleSolid(state);
        return true;
    case 'o':
        toggleObject(state);
        return true;
    case 'c':
        toggleControls(state);
        return true;
    case 'a':
        switchParameter(state);
        return true;
    case 'v':
        ui->focus = FocusValue;
        return true;
    case 'e':
        ui->focus = FocusElevation;
        return true;
    case 't':
        ui->focus = FocusAzimuth;
        return true;
    case KeyRight:
    case KeyUp:
        stepFocused(state, 1);
        return true;
    case KeyLeft:
    case KeyDown:
        stepFocused(state, -1);
        return true;
    case KeyPageUp:
        stepFocused(state, 10);
        return true;
    case KeyPageDown:
        stepFocused(state, -10);
        return true;
    case '[':
        stepPoint(state, -1);
        return true;
    case ']':
        stepPoint(state, 1);
        return true;
    case 'x':
    case 'y':
    case 'z':
        // The point stays and only the coordinate changes: x, y and z follow each other in the
        // character set, so they give 0, 1 and 2.
        selectPoint(state, state->model.selPoint, key - 'x');
        return true;
    case 's':
        saveScriptFile(state);
        return true;
    case 'r':
        newRecording(state);
        return true;
    case 'd':
        saveSessionFile(state);
        return true;
    case 'l':
        state->recordRealTime = !state->recordRealTime;
        state->changed = true;
        return true;
    case 'p':
        playScriptFile(state);
        return true;
    case 'q':
        // The key only asks; quitViewer is called from answerQuit. When the panel is not ready the
        // key is still used up, with no question.
        if (panelReady(*state))
            ui->question = QuestionQuit;
        return true;
    case KeyUndo:
        undoChange(state);
        return true;
    case KeyRedo:
        redoChange(state);
        return true;
    case 'k':
        toggleKeepCamera(state);
        return true;
    case KeyBackspace:
        resetFocused(state);
        return true;
    case 'h':
        resetView(state);
        return true;
    case 'n':
        resetNet(state);
        return true;
    case 'm':
        if (panelReady(*state) && !state->player.playing && !ui->presets.empty())
            ui->presetsOpen = true;
        return true;
    case KeyF12:
        takePicture(state);
        return true;
    case 'f':
        toggleRecording(state);
        return true;
    case 'j':
        saveShape(state);
        return true;
    case 'g':
        // Only a flag is set, and only while there is no connection, so the key cannot ask for a
        // second session beside one that is connected.
        if (ui->launched && (state->phase == PhaseLost || state->phase == PhaseConnecting))
            ui->startWanted = true;
        return true;
    case KeyEscape:
        // An Esc that answers a question never gets here, so closing a question does not also stop
        // a script.
        stopScript(state);
        ui->problems.clear();
        return true;
    default:
        return false;
    }
}

void takePicture(PanelState* state)
{
    if (!sessionFollowing(*state)) {
        savePicture(state);
        return;
    }
    // The steady clock does not jump when the system's time is set, so spans measured from this
    // moment stay right.
    const double now = std::chrono::duration<double, std::milli>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    sessionAskPicture(state, now);
}
