#pragma once
// Record and replay: everything sent as a plasticarium-remote script, and a
// script played through the panel's own connection, one message at a time,
// each after the one before has gone and been answered.

#include <string>
#include <vector>

#include "tools/client/script.h"
#include "tools/panel/panel_state.h"

// The recording as a plasticarium-remote script: the absolute commands that
// set the state it began from, then everything sent since, with wait lines
// for the pauses between (capped unless it keeps real time).
std::string recordedScript(const PanelState& state);

// Starts the recording anew from the state the panel follows now; false
// while that state is unknown (after raw bytes).
// Its time is taken on the next tick.
bool startRecording(PanelState* state);

// Checks the script whole against the state the panel follows; when it is
// good, starts playing it and returns true, otherwise each bad line is in
// *problems and nothing is sent.
bool playScript(PanelState* state, const std::string& name, std::vector<ScriptLine> lines,
                std::vector<std::string>* problems);
void stopScript(PanelState* state);

// Moves a playing script on as far as it can go now.
void stepScript(PanelState* state, double nowMs);

// When a wait or a sweep step of the playing script ends, or a negative
// number when it waits on the outbox or nothing plays.
double playerWakeMs(const PanelState& state);
