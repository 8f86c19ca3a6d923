/*
 * Reads a log whole and returns the text after its last inner line feed.
 */
#include "tools/client/log_line.h"

#include <cstdio>

std::string lastLogLine(const std::string& path)
{
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
            text.append(buffer, got);
        }
        std::fclose(file);
    }
    // Closing line ends go first, or the result would be empty: "a\nb\r\n" gives "b".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    const size_t cut = text.find_last_of('\n');
    return cut == std::string::npos ? text : text.substr(cut + 1);
}
