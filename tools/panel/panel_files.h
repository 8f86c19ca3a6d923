#pragma once
// The panel's file actions: Save script and Play script, on the file named
// in state->ui.scriptFile, and Save session.

#include "tools/panel/panel_state.h"

#include <cstddef>
#include <ctime>
#include <string>

// Where the recording goes unless --script names a file: the user's data
// folder (dataHome/plasticarium/ when dataHome is an absolute path, as
// $XDG_DATA_HOME or %APPDATA% gives it, else ~/.local/share/plasticarium/),
// never the working folder, which may be a source tree.
std::string defaultScriptFile(const char* dataHome, const char* home);

// Where a launched session's record and Save session go: a sessions
// folder in the same place as defaultScriptFile's; "" when no data folder
// is known.
std::string sessionsFolder(const char* dataHome, const char* home);

// A new name in `folder` (made when missing) for a session's record from
// that moment, "session-2027-01-04-153012" with `suffix` and ".txt", a
// number added when a file of that name is there; "" with *why when the
// folder cannot be made.
std::string newSessionFile(const std::string& folder, std::time_t when, const std::string& suffix,
                           std::string* why);

// Save session, in a session followed through a hub: everything the viewer
// took since this panel joined, from every client, as a script
// (tools/client/session_record.h), into a new file in ui.sessionsFolder;
// the log names it. Never over a file.
void saveSessionFile(PanelState* state);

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
