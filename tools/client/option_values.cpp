/*
 * Reads command-line numbers strictly: the whole text must fit the form and the range, and the
 * result is stored only then.
 */
#include "tools/client/option_values.h"

#include <cstdlib>

bool parseSeconds(const std::string& text, double* seconds)
{
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // Written as a negation so that NaN, which strtod can return, fails too.
    if (*end != '\0' || !(value >= 0.0) || value > 86400.0) {
        return false;
    }
    *seconds = value;
    return true;
}

bool parseCount(const std::string& text, long limit, long* count)
{
    if (text.empty() || text.size() > 12 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value < 1 || value > limit) {
        return false;
    }
    *count = value;
    return true;
}
