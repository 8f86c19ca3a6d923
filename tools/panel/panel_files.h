#pragma once
// The panel's two file actions, Save script and Play script, on the file
// named in state->ui.scriptFile.

#include "tools/panel/panel_state.h"

#include <cstddef>
#include <string>

// Where the recording goes unless --script names a file: the user's data
// folder (dataHome/plasticarium/ when dataHome is an absolute path, as
// $XDG_DATA_HOME or %APPDATA% gives it, else ~/.local/share/plasticarium/),
// never the working folder, which may be a source tree.
std::string defaultScriptFile(const char* dataHome, const char* home);

// Writes the recorded script, never over the file Play read (refused, with
// the reason in state->error) and never over another existing file without
// asking: then ui.question is QuestionOverwrite, and answerOverwrite acts. A
// file this panel saved itself is written again at once. The outcome is in
// ui.notice, or in state->error on failure. The folder of ui.defaultFile is
// made when missing; a folder the user named must exist.
void saveScriptFile(PanelState* state);

// Begins the recording anew from the present state; the notice says so.
void newRecording(PanelState* state);
void answerOverwrite(PanelState* state, bool overwrite);

// Reads the file, checks it whole and plays it; a bad line is listed in
// ui.problems and nothing is sent.
void playScriptFile(PanelState* state);
// The same for ui.presets[index]; undo goes back to the state before it.
void playPreset(PanelState* state, size_t index);
