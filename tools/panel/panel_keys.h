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
    KeyF12,
    KeyEscape = 27,
    KeyEnter = 13,
    KeyBackspace = 8,
    // Ctrl+Z and Ctrl+Y, as the keyboard gives them.
    KeyUndo = 26,
    KeyRedo = 25,
};

// Acts on one key; false when the key means nothing to the panel.
bool handlePanelKey(PanelState* state, int key);

// The quit question's answer: y (or Enter) quits (in a session --launch
// started: the viewer, the hub and the panel), k quits the viewer and the
// hub but keeps the panel (launched sessions only), n or Esc asks no more.
void answerQuit(PanelState* state, int key);

// Moves the focused slider by `delta` codes.
void stepFocused(PanelState* state, int delta);

// Save picture (F12, and its button): through a hub the panel follows, the
// hub takes it beside the viewer (sessionAskPicture), else the panel reads
// the viewer's window on its own display (savePicture).
void takePicture(PanelState* state);
