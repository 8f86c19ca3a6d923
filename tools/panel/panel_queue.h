#pragma once
// The one way a message gets into the outbox, shared by the controls and
// the script player: it follows the message into the model and the mirror
// at once, and notes the reply it will bring.

#include "tools/panel/panel_state.h"

struct QueueOptions {
    bool record = true;
    bool groupStart = true;
    bool fromScript = false;
    Coalesce coalesce = CoalesceNone;
};

void queueCommand(PanelState* state, const ScriptCommand& command, const QueueOptions& options);

// A line for the window's log (kept to its last lines).
void addLog(PanelState* state, const std::string& line);

// Moves a playing script on as far as it can go now.
void stepScript(PanelState* state, double nowMs);
