#pragma once
// The socket side of the panel's link: one pass connects when the phases say
// so, reads what the viewer sent, runs the timers, sends what the pace
// allows and notices a connection that is gone. Times are on panelNowMs.

#include "tools/panel/panel_state.h"

// The steady clock the panel's times are on, in milliseconds.
double panelNowMs();

void serviceConnection(PanelState* state);

// An orderly close: the viewer runs on, as it does when any client leaves.
void closeConnection(PanelState* state);
