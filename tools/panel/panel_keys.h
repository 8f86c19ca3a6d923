#pragma once
// The panel's keys, with no window: the window calls these from its keyboard
// callback, and the unit tests call them directly.

#include "tools/panel/panel_state.h"

// Keys that are not characters, numbered above the byte range.
enum PanelKey {
    KeyLeft = 256,
    KeyRight,
    KeyUp,
    KeyDown,
    KeyPageUp,
    KeyPageDown,
    KeyEscape = 27,
    KeyEnter = 13,
};

// Acts on one key; false when the key means nothing to the panel.
bool handlePanelKey(PanelState* state, int key);

// Moves the focused slider by `delta` codes.
void stepFocused(PanelState* state, int delta);
