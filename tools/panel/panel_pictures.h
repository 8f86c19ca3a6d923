#pragma once
// Save picture (F12): the viewer's window read back from the window system
// and written as a PNG into the pictures folder, named by the time and the
// mode, so that pictures for slides pile up without one replacing another.
// Through a hub the hub takes it (panel_session) and savePictureFile writes
// the PNG it sends.
//
// Record animation (f): a film of the viewer's window into the same folder
// as an animated GIF, named the same way; every change the window reports
// (X Damage) while it runs is one frame, lasting until the next came.
//
// Issues:
// - The panel's wait watches its window and its sockets, not the change
//   reports: while recording it wakes every FilmPassMs to take them, so two
//   changes drawn within that time make one frame.
// - On Windows, which reports no changes, the window is read at each of
//   those wakes and a frame taken when it differs.

#include <ctime>
#include <string>

#include "tools/panel/panel_state.h"

// The folder --pictures names, else the user's pictures folder as the
// desktop names it (`systemFolder`, "" for none), else ~/Pictures/plasticarium.
std::string picturesFolder(const std::string& option, const std::string& systemFolder,
                           const char* home);

// "plasticarium-2026-12-24-193412-surface.png" for that moment and mode,
// with the extension given.
std::string pictureFileName(std::time_t when, int mode, const char* extension = ".png");

// How often the panel takes the window's changes while recording, in ms.
constexpr int FilmPassMs = 10;

// Save shape (j): the model as the viewer draws it, as an OBJ file named
// like a picture, into the pictures folder (through plasticarium-export,
// which takes a moment: the window waits for it).
void saveShape(PanelState* state);

// Starts a film, or ends and writes the one being made.
void toggleRecording(PanelState* state);

// While recording: takes what the window reported since the last pass.
void recordingPass(PanelState* state, double nowMs);

// Reads the viewer's window and writes it into ui.picturesFolder (made when
// missing); the log names the file, state->error says what failed.
void savePicture(PanelState* state);

// A picture the session's hub took: the PNG file's bytes, written whole into
// ui.picturesFolder under the name of the moment `when` and the mode, as
// savePicture names its own; the log names the file, state->error says what
// failed (bytes that are no whole PNG file write nothing).
void savePictureFile(PanelState* state, const std::string& png, std::time_t when, int mode);
