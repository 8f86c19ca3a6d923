#pragma once
// The panel's two file actions, Save script and Play script, on the file
// named in state->ui.scriptFile.

#include "tools/panel/panel_state.h"

// Writes the recorded script; the outcome is in ui.notice, or in
// state->error on failure.
void saveScriptFile(PanelState* state);

// Reads the file, checks it whole and plays it; a bad line is listed in
// ui.problems and nothing is sent.
void playScriptFile(PanelState* state);
