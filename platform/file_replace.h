#pragma once
// Putting a finished file in place of another in one step, so a reader
// sees the old file or the new one, never a part: written beside, then
// moved over. POSIX rename replaces its target; the C runtime's rename on
// Windows refuses a target that exists, so Windows moves with
// MoveFileEx(MOVEFILE_REPLACE_EXISTING).

#include <string>

// Moves `from` over `to`, replacing any file there. False when it could not.
bool replaceFile(const std::string& from, const std::string& to);
