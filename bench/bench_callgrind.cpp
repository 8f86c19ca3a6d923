/*
 * Condenses a callgrind output file into instructions per frame, in total and by object file. The
 * file is read line by line, and the current object, function and callee carry over from one line
 * to the next, so a cost line is charged to the object named last. Frames are counted from the
 * recorded calls of glutSwapBuffers by displayFrame. The report follows once the whole file has
 * been summed.
 */
#include "bench/bench_callgrind.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <vector>

namespace {

// Names may be compressed: "(7) /usr/lib/libGL.so" defines id 7, a later
// "(7)" refers to it.
std::string resolveName(std::map<std::string, std::string>* names, const std::string& text)
{
    if (text.empty() || text[0] != '(') {
        return text;
    }
    const size_t close = text.find(')');
    if (close == std::string::npos) {
        return text;
    }
    const std::string id = text.substr(0, close + 1);
    // "(7) /usr/lib/libGL.so" has its name from index 4 on and is stored under "(7)". A bare "(7)"
    // is only 3 long, fails this test and is looked up; an id never defined gives an empty name.
    if (close + 2 <= text.size()) {
        (*names)[id] = text.substr(close + 2);
    }
    return (*names)[id];
}

std::string baseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Positions can be written relative to the line before, so a cost line may start with +, - or * as
// well as a digit.
bool isCostLine(const std::string& line)
{
    const char c = line.empty() ? ' ' : line[0];
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '*';
}

// The first event (Ir) of a cost line: the token after the position.
long long firstEvent(const std::string& line)
{
    // For "+3 120" this gives 120; a line without a space counts as 0.
    const size_t space = line.find(' ');
    return space == std::string::npos ? 0 : std::strtoll(line.c_str() + space + 1, nullptr, 10);
}

}  // namespace

bool summarizeCallgrind(const std::string& path, const std::string& programName)
{
    std::ifstream file(path);
    if (!file) {
        std::fprintf(stderr, "plasticarium-bench: cannot read %s\n", path.c_str());
        return false;
    }
    std::map<std::string, std::string> objectNames;
    std::map<std::string, std::string> functionNames;
    std::map<std::string, long long> selfByObject;
    std::string object;
    std::string function;
    std::string callee;
    bool callCostNext = false;
    long long frames = 0;
    long long total = 0;
    std::string line;
    while (std::getline(file, line)) {
        if (startsWith(line, "ob=")) {
            object = resolveName(&objectNames, line.substr(3));
        } else if (startsWith(line, "cob=")) {
            // The result is dropped but the call is needed: an id may be defined on this line and
            // used bare in a later ob= line.
            resolveName(&objectNames, line.substr(4));
        } else if (startsWith(line, "fn=")) {
            function = resolveName(&functionNames, line.substr(3));
        } else if (startsWith(line, "cfn=")) {
            callee = resolveName(&functionNames, line.substr(4));
        } else if (startsWith(line, "calls=")) {
            // One swap per frame, called from the display callback.
            if (function.find("displayFrame") != std::string::npos &&
                callee.find("glutSwapBuffers") != std::string::npos) {
                frames += std::strtoll(line.c_str() + 6, nullptr, 10);
            }
            callCostNext = true;
        } else if (isCostLine(line)) {
            // The line after calls= is the inclusive cost of that call, not
            // the caller's own.
            if (callCostNext) {
                // Adding this line as well would count the callee's instructions twice, here and
                // under its own fn= entry.
                callCostNext = false;
                continue;
            }
            const long long cost = firstEvent(line);
            // Keyed by bare file name, so objects of the same name in different directories are
            // summed together, and programName must come without a path to match.
            selfByObject[baseName(object)] += cost;
            total += cost;
        }
    }
    // Both are divisors below. A profile without the call from displayFrame to glutSwapBuffers
    // ends here.
    if (frames == 0 || total == 0) {
        std::fprintf(stderr, "plasticarium-bench: %s holds no frame of the viewer\n", path.c_str());
        return false;
    }
    std::vector<std::pair<long long, std::string>> objects;
    for (const auto& entry : selfByObject) {
        objects.push_back({entry.second, entry.first});
    }
    // Sorting through reverse iterators puts the largest cost first.
    std::sort(objects.rbegin(), objects.rend());
    std::printf("%s: %lld frames, %.0f instructions per frame\n", path.c_str(), frames,
                static_cast<double>(total) / static_cast<double>(frames));
    std::printf("  %-28s %16s %8s\n", "object (own instructions)", "per frame", "share");
    for (const auto& entry : objects) {
        const double share = 100.0 * static_cast<double>(entry.first) / static_cast<double>(total);
        // Objects under 0.01% are left out, such as 50 of 1,000,000 instructions (0.005%), but the
        // viewer's own line is printed however small its share.
        if (share < 0.01 && entry.second != programName) {
            continue;
        }
        std::printf("  %-28s %16.0f %7.3f%%%s\n", entry.second.c_str(),
                    static_cast<double>(entry.first) / static_cast<double>(frames), share,
                    entry.second == programName ? "  <- the viewer's own code" : "");
    }
    return true;
}
