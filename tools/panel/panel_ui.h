#pragma once
// The panel's window, drawn with Dear ImGui: one frame of every control,
// from the panel's state, acting on it through the controls, the file
// actions and the player. Where each control was drawn goes into
// state->ui.places.

#include "tools/panel/panel_state.h"

// The style and the fonts (DejaVu Sans at `pixels` and a smaller one for
// notes, or ImGui's own when the file is missing); after the ImGui context
// exists, before the first frame.
void setUpPanelLook(float pixels);

// Builds one frame of the window (between ImGui::NewFrame and Render).
void drawPanel(PanelState* state);
