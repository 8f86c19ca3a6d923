#pragma once
// Carries out one decoded message of kinds 0 to 6 (SetModeKind ...
// SetValueKind) on the scene state.
#include "control/message_format.h"

// A kind outside 0 to 6 does nothing.
void applyCommand(const CommandMessage& message);
