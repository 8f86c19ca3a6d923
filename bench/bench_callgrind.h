#pragma once
// Reads a callgrind profile of the viewer (taken with collection switched on
// only inside the display callback and the control poll) and prints the
// instructions per frame by object file, so that the share of the viewer's
// own code stands next to the toolkit's, Mesa's and the C library's.

#include <string>

// Prints the summary on standard output; returns false when the file cannot
// be read or holds no frame.
bool summarizeCallgrind(const std::string& path, const std::string& programName);
