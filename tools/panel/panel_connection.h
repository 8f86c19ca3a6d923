#pragma once
// The socket side of the panel's link: one pass starts or finishes a connect
// when the phases say so (it never waits for one), reads what the viewer
// sent, runs the timers, sends what the pace allows and notices a
// connection that is gone. Times are on panelNowMs.
//
// Limitation: the viewer's host is looked up once, at start-up, since the
// system's lookup of a name has no bound; a name whose addresses change
// while the panel runs is not followed.

#include <string>

#include "tools/panel/panel_state.h"

// The steady clock the panel's times are on, in milliseconds.
double panelNowMs();

// Looks the viewer's host up for every later connect; false, with the
// reason, when it has no address.
bool resolveViewer(PanelState* state, std::string* why);

void serviceConnection(PanelState* state);

// The socket whose connect is pending (the link's, else the hub watch's), for
// the loop's wait; InvalidSocket when none is.
SocketHandle pendingConnect(const PanelState& state);

// An orderly close: the viewer runs on, as it does when any client leaves.
void closeConnection(PanelState* state);
