#pragma once
// Carries out one decoded message of kinds 0 to 6 on the scene state.
#include "control/message_format.h"

enum MessageKind : int {
    KindSetMode = 0,
    KindToggleSolid = 1,
    KindToggleObject = 2,
    KindSetElevation = 3,
    KindSetAzimuth = 4,
    KindToggleControls = 5,
    KindSetValue = 6,
};

// A kind outside 0 to 6 does nothing.
void applyCommand(const CommandMessage& message);
