#pragma once
// The panel's keys and its two file actions, with no window: the window
// calls these from its keyboard callback and its buttons, and the unit
// tests call them directly.

#include <string>
#include <vector>

#include "tools/panel/panel_state.h"

// Which slider the arrow keys move.
enum PanelFocus { FocusValue, FocusElevation, FocusAzimuth };

// What the window keeps of its own besides the panel's state.
struct PanelUi {
    PanelFocus focus = FocusValue;
    std::string scriptFile;
    bool askingQuit = false;
    // The bad lines of the last script that was refused.
    std::vector<std::string> problems;
    std::string notice;
};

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
bool handlePanelKey(PanelState* state, PanelUi* ui, int key);

// Moves the focused slider by `delta` codes.
void stepFocused(PanelState* state, const PanelUi& ui, int delta);

// Writes the recorded script to ui->scriptFile; the outcome is in
// ui->notice, or in state->error on failure.
void saveScriptFile(PanelState* state, PanelUi* ui);

// Reads ui->scriptFile, checks it whole and plays it; a bad line is listed
// in ui->problems and nothing is sent.
void playScriptFile(PanelState* state, PanelUi* ui);
