#include "tools/panel/panel_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/client/script.h"
#include "tools/panel/panel_player.h"

namespace {

// The beginnings of a failed save's error.
const std::string CannotWrite = "cannot write ";
const std::string CouldNotWriteAll = "could not write all of ";

}  // namespace

void saveScriptFile(PanelState* state)
{
    // Either the error or the notice of this save is shown, never one left
    // over from an earlier save; an error of the link stays.
    PanelUi* ui = &state->ui;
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

void playScriptFile(PanelState* state)
{
    PanelUi* ui = &state->ui;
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
