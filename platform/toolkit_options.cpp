/*
 * Recognises the toolkit's options in argv and reads a window size written as WxH.
 * toolkitOptionWords tells a caller how many words to pass over, while parseWindowSize checks both
 * sides through parseSide and windowSizeProblem words the refusal with the same limits.
 */
#include "platform/toolkit_options.h"

#include <cstring>
#include <iterator>

namespace {
// The first two take a value.
const char* const ToolkitOptions[] = {"-display", "-geometry", "-direct", "-indirect",
                                      "-iconic",  "-gldebug",  "-sync"};
// Counts from the front of the table, so an option with a value must stand before "-direct" and
// raise this number.
constexpr int ToolkitOptionsWithValue = 2;

bool parseSide(const std::string& text, int* side)
{
    // At most five digits reach std::stoi, so it cannot overflow; "99999" is parsed and then
    // refused by the range.
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const int value = std::stoi(text);
    if (value < SmallestWindowSide || value > LargestWindowSide) {
        return false;
    }
    *side = value;
    return true;
}
}  // namespace

int toolkitOptionWords(int argc, char** argv, int at)
{
    for (int index = 0; index < static_cast<int>(std::size(ToolkitOptions)); ++index) {
        if (std::strcmp(argv[at], ToolkitOptions[index]) != 0) {
            continue;
        }
        if (index >= ToolkitOptionsWithValue) {
            return 1;
        }
        // "-display" as the last word gives -1, and with any word after it 2.
        return at + 1 < argc ? 2 : -1;
    }
    return 0;
}

bool parseWindowSize(const std::string& text, int* width, int* height)
{
    // Split at the first 'x': "1200x720x2" leaves "720x2" as the second side, which is refused for
    // its letter.
    const size_t cross = text.find('x');
    if (cross == std::string::npos) {
        return false;
    }
    // Parsed into locals, so a bad second side leaves the caller's values as they were.
    int parsedWidth = 0;
    int parsedHeight = 0;
    if (!parseSide(text.substr(0, cross), &parsedWidth) ||
        !parseSide(text.substr(cross + 1), &parsedHeight)) {
        return false;
    }
    *width = parsedWidth;
    *height = parsedHeight;
    return true;
}

std::string windowSizeProblem(const std::string& option, const std::string& text)
{
    return option + " takes WxH, each side " + std::to_string(SmallestWindowSide) + " ... " +
           std::to_string(LargestWindowSide) + ", not " + text;
}
