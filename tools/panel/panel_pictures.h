#pragma once
// Save picture (F12): the viewer's window read back from the window system
// and written as a PNG into the pictures folder, named by the time and the
// mode, so that pictures for slides pile up without one replacing another.

#include <ctime>
#include <string>

#include "tools/panel/panel_state.h"

// The folder --pictures names, else the user's pictures folder as the
// desktop names it (`systemFolder`, "" for none), else ~/Pictures/plasticarium.
std::string picturesFolder(const std::string& option, const std::string& systemFolder,
                           const char* home);

// "plasticarium-2026-12-24-193412-surface.png" for that moment and mode.
std::string pictureFileName(std::time_t when, int mode);

// Reads the viewer's window and writes it into ui.picturesFolder (made when
// missing); the log names the file, state->error says what failed.
void savePicture(PanelState* state);
