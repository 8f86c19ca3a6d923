#pragma once
// The connection's phases, with no socket: when to connect, what a new
// connection sends (the start state and two queries that show the viewer
// hears this client), a viewer that never answers, one that went away, and
// the one tick that runs every timer of the panel. The socket side
// (panel_connection) does the I/O and reports here.

#include <string>

#include "tools/panel/panel_state.h"

// A fresh state for the viewer at host:port; the first connect is due now.
void panelInit(PanelState* state, const std::string& host, int port, double nowMs);

// A connect is due: none is connected, none under way, and the retry
// pause is over.
bool connectDue(const PanelState& state, double nowMs);
// A connect was started, or moved on to the next address, and waits for its
// answer; the window goes on as before.
void connectionPending(PanelState* state, double nowMs);
// The address under way has had its time: the next should be tried.
bool connectPatienceOver(const PanelState& state, double nowMs);
// Connected: straight to a viewer, the handshake starts; on a port where a
// hub may be, the socket side first looks for its watch (panel_session).
void connectionMade(PanelState* state, double nowMs);
// The start state and the two queries that show the viewer hears this
// link; through a hub whose watch did not answer, too.
void startHandshake(PanelState* state, double nowMs);
void connectionFailed(PanelState* state, const std::string& why, double nowMs);
void connectionLost(PanelState* state, double nowMs);

// Timeouts, the script player, the connect schedule.
void panelTick(PanelState* state, double nowMs);

// The next moment panelTick or takeGroup has work, or a negative number
// when only input or a reply can bring some.
double nextWakeMs(const PanelState& state, double nowMs);
