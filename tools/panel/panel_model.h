#pragma once
// The viewer's state as the panel follows it, and what its numbers mean: how
// a message changes the mirror (a mode change resets, toggles flip, a value
// goes to the parameter or coordinate the mode and selection name), the code
// each control shows, and the value a code stands for. Pure functions on the
// state; nothing here queues or sends.

#include "tools/client/script_command.h"
#include "tools/panel/panel_state.h"

// A viewer as it starts: every net coordinate at rest.
void resetMirror(ViewerMirror* mirror);

// The mirror after `command`, sent while the viewer was in `before`.
void followMirror(ViewerMirror* mirror, const ViewerModel& before, const ScriptCommand& command);

// The code of the coordinate selected now in the surface or ffd mode, or
// null in another mode or with a selection outside the net.
int* selectedCode(ViewerMirror* mirror, int mode);

bool isTaperOrBend(int mode);
bool isNetMode(int mode);
// The points of the surface net or the lattice.
int netPoints(int mode);

// The code that a control shows now, and the edited parameter's.
int parameterCode(const PanelState& state, int parameter);
int displacementCode(const PanelState& state);
// 0 amount / 1 centre in taper and bend, 0 otherwise.
int editedParameter(const PanelState& state);
// Whether a net point has moved from rest in any coordinate.
bool pointMoved(const int (*net)[CoordinateCount], int point);

// The value a code stands for, as the window shows it (the twist angle in
// degrees), and the name of the parameter.
double parameterValue(int mode, int parameter, int code);
const char* parameterName(int mode, int parameter);
double displacementValue(int code);
// The code a reply reports for a value set with `remembered` is that code
// or one below (replies truncate): keep what was set, else take the reply.
int reconcileCode(int remembered, int reply);

// A command of `kind` with its number and coordinate.
ScriptCommand commandOf(ScriptCommandKind kind, int number = 0, int coord = 0);
