#pragma once
// Undo and redo of the panel's own changes (Ctrl+Z, Ctrl+Y), and the resets:
// each goes back to a whole followed state by sending what brings the
// viewer there (panel_restore), so undoing a mode change brings back the
// camera, the parameters and the net of the mode before.
//
// A drag or a run of arrow keys on one slider is one step; choosing another
// control ends the run. Through the hub, what the others did in between is
// undone too when a step goes back past it: the step restores a state.

#include "tools/panel/panel_state.h"

// Notes the state before a change; `run` (a slider's slot, CoalesceNone for
// anything else) joins a change to the step before it when it moves the
// same slider again.
void rememberState(PanelState* state, Coalesce run);
// The slider was let go: its next move is a step of its own.
void endChangeRun(PanelState* state);

// False when there is nothing to go back (or forward) to, or the panel may
// not act now.
bool undoChange(PanelState* state);
bool redoChange(PanelState* state);

// Queues what brings the viewer from the present state to `target`. A taper
// or bend centre that goes back to rest goes through the mode, since no
// value sets it to exactly 0.
void reachState(PanelState* state, const ViewerModel& target);

// How many steps are kept.
constexpr size_t UndoSteps = 100;
