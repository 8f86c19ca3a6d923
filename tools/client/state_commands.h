#pragma once
// The commands that bring the viewer from one followed state to another:
// what a recording begins with (the whole state it began from, the panel's
// and the session's alike), what the panel's undo sends, and what a reset or
// a kept camera sends. Pure: nothing is queued.
//
// The toggles are absolute commands (solid on, object cube ...), so that a
// player that knows the state sends each only when the viewer stands
// otherwise. Known limitation: a taper or bend centre at code 499 is taken
// for the centre at rest (0), as the model holds it; no code sets exactly 0.

#include <vector>

#include "tools/client/script_command.h"
#include "tools/client/viewer_model.h"

// Everything that sets `target` whatever came before: its mode (which resets
// camera, parameters and the mode's net), the three toggles, the camera,
// the parameters, the moved points and the selection.
std::vector<ScriptCommand> commandsToSet(const ViewerModel& target);

// The fewest commands from `from` to `target`: the differences alone when
// `from` is known and in the same mode, else commandsToSet(target).
std::vector<ScriptCommand> commandsToReach(const ViewerModel& from, const ViewerModel& target);
