/*
 * Writes a text snapshot of the panel: one line on the link and the player, then a line for each
 * control with its position, size and text. The text last written is kept in the state, so calls
 * that find nothing new leave the file alone.
 */
#include "tools/panel/panel_places.h"

#include <cstdio>
#include <string>

#include "platform/file_replace.h"

void writePlaces(PanelState* state)
{
    PanelUi* ui = &state->ui;
    if (ui->placesFile.empty())
        return;
    // First how far the link is: whether all that was queued has gone and
    // been answered.
    std::string text = "state phase=" + std::to_string(state->phase) +
                       " known=" + std::to_string(state->model.known ? 1 : 0) +
                       " queued=" + std::to_string(state->outbox.size()) +
                       " due=" + std::to_string(state->due.size()) +
                       " playing=" + std::to_string(state->player.playing ? 1 : 0) + "\n";
    for (const ControlPlace& at : ui->places) {
        text += at.name + " " + std::to_string(at.x) + " " + std::to_string(at.y) + " " +
                std::to_string(at.width) + " " + std::to_string(at.height) + " " + at.text + "\n";
    }
    if (text == ui->placesWritten)
        return;
    // Written beside the target first, so a reader of placesFile does not meet a half-written
    // text.
    std::string scratch = ui->placesFile + ".new";
    if (FILE* file = std::fopen(scratch.c_str(), "w")) {
        std::fputs(text.c_str(), file);
        std::fclose(file);
        // Remembered only once the file is in place; after a failed open or replace the next call
        // tries again.
        if (replaceFile(scratch, ui->placesFile))
            ui->placesWritten = text;
    }
}
