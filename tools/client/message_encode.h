#pragma once
// The four bytes that each command puts on the wire.

#include <string>
#include <vector>

#include "tools/client/script_command.h"

// The one message of a command that sends one (every kind but sweep, wait
// and mark, which give an empty string); raw gives its bytes as they are.
std::string encodeMessage(const ScriptCommand& command);

// The codes that a sweep sends, in order: FROM, FROM ± STEP, ..., ending
// exactly on TO even when TO is off the step.
std::vector<int> sweepCodes(const ScriptCommand& sweep);

// The message of one step of a sweep.
std::string encodeSweepStep(const ScriptCommand& sweep, int code);
