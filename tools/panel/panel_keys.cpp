#include "tools/panel/panel_keys.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/panel/panel_logic.h"

namespace {

// The beginnings of a failed save's error.
const std::string CannotWrite = "cannot write ";
const std::string CouldNotWriteAll = "could not write all of ";

void stepPoint(PanelState* state, int delta)
{
    int mode = state->model.mode;
    if (mode != ModeSurface && mode != ModeFfd)
        return;
    int points = mode == ModeSurface ? SurfacePointCount : LatticePointCount;
    int point = (state->mirror.selPoint + delta + points) % points;
    selectPoint(state, point, state->mirror.selCoord);
}

bool answerQuitQuestion(PanelState* state, PanelUi* ui, int key)
{
    if (key == 'y' || key == KeyEnter) {
        quitViewer(state);
        ui->askingQuit = false;
    } else if (key == 'n' || key == KeyEscape) {
        ui->askingQuit = false;
    }
    return true;
}

}  // namespace

void stepFocused(PanelState* state, const PanelUi& ui, int delta)
{
    switch (ui.focus) {
    case FocusElevation:
        setElevation(state, state->mirror.elevation + delta);
        return;
    case FocusAzimuth:
        setAzimuth(state, state->mirror.azimuth + delta);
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

bool handlePanelKey(PanelState* state, PanelUi* ui, int key)
{
    if (ui->askingQuit)
        return answerQuitQuestion(state, ui, key);
    if (key >= '1' && key <= '5') {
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
        stepFocused(state, *ui, 1);
        return true;
    case KeyLeft:
    case KeyDown:
        stepFocused(state, *ui, -1);
        return true;
    case KeyPageUp:
        stepFocused(state, *ui, 10);
        return true;
    case KeyPageDown:
        stepFocused(state, *ui, -10);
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
        selectPoint(state, state->mirror.selPoint, key - 'x');
        return true;
    case 's':
        saveScriptFile(state, ui);
        return true;
    case 'p':
        playScriptFile(state, ui);
        return true;
    case 'q':
        if (panelReady(*state))
            ui->askingQuit = true;
        return true;
    case KeyEscape:
        stopScript(state);
        ui->problems.clear();
        return true;
    default:
        return false;
    }
}

void saveScriptFile(PanelState* state, PanelUi* ui)
{
    // Either the error or the notice of this save is shown, never one left
    // over from an earlier save; an error of the link stays.
    state->changed = true;
    ui->notice.clear();
    if (state->error.rfind(CannotWrite, 0) == 0 || state->error.rfind(CouldNotWriteAll, 0) == 0)
        state->error.clear();
    FILE* file = std::fopen(ui->scriptFile.c_str(), "w");
    if (!file) {
        state->error = CannotWrite + ui->scriptFile + ": " + std::strerror(errno);
        return;
    }
    std::string text = recordedScript(*state);
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    written = std::fclose(file) == 0 && written;
    if (!written) {
        state->error = CouldNotWriteAll + ui->scriptFile;
        return;
    }
    ui->notice =
        "saved " + std::to_string(state->recorded.size()) + " commands to " + ui->scriptFile;
}

void playScriptFile(PanelState* state, PanelUi* ui)
{
    ui->problems.clear();
    state->changed = true;
    FILE* file = std::fopen(ui->scriptFile.c_str(), "r");
    if (!file) {
        state->error = "cannot read " + ui->scriptFile + ": " + std::strerror(errno);
        return;
    }
    std::vector<ScriptLine> lines;
    readScript(file, &lines);
    std::fclose(file);
    if (!playScript(state, ui->scriptFile, lines, &ui->problems)) {
        state->error = ui->scriptFile + " was refused, nothing was sent:";
        return;
    }
    // The log says that it plays.
    state->error.clear();
    ui->notice.clear();
}
