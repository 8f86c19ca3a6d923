#pragma once
// What the panel shows of the viewer's state, on the client library's model
// (which follows every message by the viewer's own rules) and protocol/'s
// code <-> value rules: the code each control shows, the value a code stands
// for, and how a reply's code is reconciled with the code that was set.
// Pure functions on the state; nothing here queues or sends.

#include "tools/client/script_command.h"
#include "tools/panel/panel_state.h"

bool isNetMode(int mode);
// The points of the surface net or the lattice.
int netPoints(int mode);

// The code of a net point's coordinate in the surface or ffd mode, or null
// in another mode or for a point outside the net.
int* netCode(ViewerModel* model, int mode, int point, int coord);
const int* netCode(const ViewerModel& model, int mode, int point, int coord);
// The same for the coordinate selected now.
int* selectedCode(ViewerModel* model);

// The code that a control shows now, and the edited parameter's.
int parameterCode(const PanelState& state, int parameter);
int displacementCode(const PanelState& state);
// 0 amount / 1 centre in taper and bend, 0 otherwise.
int editedParameter(const PanelState& state);
// Whether a net point has moved from rest in any coordinate.
bool pointMoved(const ViewerModel& model, int mode, int point);

// The quantity (protocol/'s ProtocolParameter) behind a slider of a mode:
// parameter 0 the amount (twist: the angle), 1 the centre.
int quantityOf(int mode, int parameter);
// The value a code stands for, as the window shows it (the twist angle in
// degrees), and the name of the parameter.
double parameterValue(int mode, int parameter, int code);
const char* parameterName(int mode, int parameter);
double displacementValue(int code);
// The code a reply reports for a value set with `remembered` is that code
// or one below (replies truncate): keep what was set, else take the reply.
int reconcileCode(int remembered, int reply);
