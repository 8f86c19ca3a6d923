#pragma once
// For a test that drives the window as a person does: where each control
// is and how far the link is, written to state->ui.placesFile whenever that
// changes, whole (platform/file_write.h).

#include "tools/panel/panel_state.h"

void writePlaces(PanelState* state);
