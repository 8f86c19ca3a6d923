#pragma once
// What the panel does, with no window and no socket: each control's action
// and the messages it queues, the pace at which they leave, what each reply
// changes, the connection's phases, recording and replaying. The event loop
// does the I/O and hands the results in; times are milliseconds on any
// steady clock.

#include <string>
#include <vector>

#include "tools/panel/panel_state.h"

// A fresh state for the viewer at host:port; the first connect is due now.
void panelInit(PanelState* state, const std::string& host, int port, double nowMs);

// --- the controls --------------------------------------------------------
// Each queues what the viewer needs and follows it at once, so the window
// shows the new state while the messages are on their way. They do nothing
// unless the panel is ready (phase PhaseReady, state known) except where
// said.

// Any mode 0 ... 4; the same one again resets it, as the viewer does. Also
// works while the state is unknown: it makes it known again.
void chooseMode(PanelState* state, int mode);
void toggleSolid(PanelState* state);
void toggleObject(PanelState* state);
void toggleControls(PanelState* state);
void setElevation(PanelState* state, int code);
void setAzimuth(PanelState* state, int code);
// Taper and bend: 0 the amount (rate), 1 the centre; twist: 0 the angle.
// Switching the edited parameter costs a status query; its reply sets the
// slider to what the viewer holds.
void setParameter(PanelState* state, int parameter, int code);
// Taper and bend: make the other parameter the edited one (the query).
void switchParameter(PanelState* state);
// Surface and ffd: select a coordinate of a point (a status query, whose
// reply moves the displacement slider), and set its displacement.
void selectPoint(PanelState* state, int point, int coord);
void setDisplacement(PanelState* state, int code);
void quitViewer(PanelState* state);

// The code that a control shows now, and the edited parameter's.
int parameterCode(const PanelState& state, int parameter);
int displacementCode(const PanelState& state);
// 0 amount / 1 centre in taper and bend, 0 otherwise.
int editedParameter(const PanelState& state);
bool panelReady(const PanelState& state);

// --- the connection ------------------------------------------------------
// The loop connects when connectDue says so and reports the outcome.
bool connectDue(const PanelState& state, double nowMs);
void connectionMade(PanelState* state, double nowMs);
void connectionFailed(PanelState* state, const std::string& why, double nowMs);
void connectionLost(PanelState* state, double nowMs);

// The next group of messages that may go now, or an empty vector. What it
// returns counts as sent: the replies it asks for are due from nowMs.
std::vector<Outgoing> takeGroup(PanelState* state, double nowMs);
// One whole three-byte reply.
void replyArrived(PanelState* state, const std::string& reply, double nowMs);
// Timeouts, the script player, the connect schedule.
void panelTick(PanelState* state, double nowMs);
// The next moment panelTick or takeGroup has work, or a negative number
// when only input or a reply can bring some.
double nextWakeMs(const PanelState& state, double nowMs);

// --- record and replay ---------------------------------------------------
// Everything sent so far as a plasticarium-remote script, with wait lines
// for the pauses between messages.
std::string recordedScript(const PanelState& state);
// Checks the script whole against the state the panel follows; when it is
// good, starts playing it and returns true, otherwise each bad line is in
// *problems and nothing is sent.
bool playScript(PanelState* state, const std::string& name, std::vector<ScriptLine> lines,
                std::vector<std::string>* problems);
void stopScript(PanelState* state);

// --- what the numbers mean -----------------------------------------------
// The value a code stands for, as the window shows it (the twist angle in
// degrees), and the name of the parameter.
double parameterValue(int mode, int parameter, int code);
const char* parameterName(int mode, int parameter);
double displacementValue(int code);
// The code a reply reports for a value set with `remembered` is that code
// or one below (replies truncate): keep what was set, else take the reply.
int reconcileCode(int remembered, int reply);
