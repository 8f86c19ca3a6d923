/*
 * Matches one word of argv against a fixed table and answers how many words to step over, the
 * table's order deciding which options bring a value along.
 */
#include "platform/toolkit_options.h"

#include <cstring>
#include <iterator>

namespace {
// The first two take a value.
const char* const ToolkitOptions[] = {"-display", "-geometry", "-direct", "-indirect",
                                      "-iconic",  "-gldebug",  "-sync"};
constexpr int ToolkitOptionsWithValue = 2;
}  // namespace

int toolkitOptionWords(int argc, char** argv, int at)
{
    for (int index = 0; index < static_cast<int>(std::size(ToolkitOptions)); ++index) {
        // The match is exact, so an abbreviation such as "-geom" gives 0.
        if (std::strcmp(argv[at], ToolkitOptions[index]) != 0) {
            continue;
        }
        if (index >= ToolkitOptionsWithValue) {
            return 1;
        }
        return at + 1 < argc ? 2 : -1;
    }
    return 0;
}
