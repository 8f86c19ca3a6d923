#pragma once
// How a message changes the viewer's state as the panel follows it: the
// rules of the viewer itself (a mode change resets, toggles flip, a value
// goes to the parameter or coordinate the mode and selection name), on the
// codes that the panel shows.

#include "tools/client/script_command.h"
#include "tools/panel/panel_state.h"

// A viewer as it starts: every net coordinate at rest (code 499).
void resetMirror(ViewerMirror* mirror);

// The mirror after `command`, sent while the viewer was in `before`.
void followMirror(ViewerMirror* mirror, const ViewerModel& before, const ScriptCommand& command);

// The code of the coordinate selected now in the surface or ffd mode, or
// null in another mode or with a selection outside the net.
int* selectedCode(ViewerMirror* mirror, int mode);
