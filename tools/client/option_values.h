#pragma once
// Values the command lines of the programs beside the viewer share.

#include <string>

// Seconds, 0 ... 86400, fractions allowed ("2", "0.5").
bool parseSeconds(const std::string& text, double* seconds);

// A count 1 ... limit, plain decimal digits.
bool parseCount(const std::string& text, long limit, long* count);
