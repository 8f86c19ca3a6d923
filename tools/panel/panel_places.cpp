#include "tools/panel/panel_places.h"

#include <string>

#include "platform/file_write.h"

void writePlaces(PanelState* state)
{
    PanelUi* ui = &state->ui;
    if (ui->placesFile.empty())
        return;
    // First how far the link is: whether all that was queued has gone and
    // been answered, and how much input has been handled.
    std::string text = "state phase=" + std::to_string(state->phase) +
                       " known=" + std::to_string(state->model.known ? 1 : 0) +
                       " queued=" + std::to_string(state->outbox.size()) +
                       " due=" + std::to_string(state->due.size()) +
                       " playing=" + std::to_string(state->player.playing ? 1 : 0) +
                       " input=" + std::to_string(ui->inputsTaken) + "\n";
    for (const ControlPlace& at : ui->places) {
        text += at.name + " " + std::to_string(at.x) + " " + std::to_string(at.y) + " " +
                std::to_string(at.width) + " " + std::to_string(at.height) + " " + at.text + "\n";
    }
    if (text == ui->placesWritten)
        return;
    // A reader sees the last places whole or the new ones; a write that
    // fails is tried again at the next change.
    std::string why;
    if (writeWholeFile(ui->placesFile, text, NewFileShared, &why))
        ui->placesWritten = text;
}
