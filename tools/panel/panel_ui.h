#pragma once
// The panel's window, drawn with Dear ImGui: one frame of every control,
// from the panel's state, acting on it through panel_logic.h.

#include <string>
#include <vector>

#include "tools/panel/panel_keys.h"
#include "tools/panel/panel_state.h"

// Where a named control was drawn in the last frame, in window pixels, so
// that a test can find it as a person finds it on screen.
struct ControlPlace {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;
    std::string text;  // what it shows: a slider's label, on/off, a message
};

// The style and the font (DejaVu Sans at `pixels`, or ImGui's own when the
// file is missing); after the ImGui context exists, before the first frame.
void setUpPanelLook(float pixels);

// Builds one frame of the window (between ImGui::NewFrame and Render).
void drawPanel(PanelState* state, PanelUi* ui, std::vector<ControlPlace>* places);
