#pragma once
// Command-line options of plasticarium-bench.

#include <string>
#include <vector>

#include "bench/bench_census.h"
#include "bench/bench_measure.h"

struct BenchOptions {
    BenchSettings settings;
    CensusSettings censusSettings;
    std::string viewer;         // path of plasticarium
    std::string output;         // Markdown file, empty: none
    std::string censusLibrary;  // the preloaded census library
    bool census = false;        // run the allocation census instead of timings
    std::string driveCase;      // --case: only drive this case for --frames passes
    int driveFrames = 0;
    int warmupFrames = 30;  // passes before the measured ones, for the JIT
    std::string onSettled;  // command run before the measured passes, %p: viewer pid
    std::string onDone;     // command run after them
    std::vector<std::string> wrapper;
    std::vector<std::pair<std::string, std::string>> environment;
    double startTimeout = 60.0;
    bool allowNamespace = true;
    bool forceXvfb = false;
    std::string callgrindFile;  // --callgrind-summary
    std::string commandLine;    // as given, for the report
};

// The words of a command given as one option value, split at white space.
std::vector<std::string> splitWords(const std::string& text);

// Parses the arguments; prints the usage and exits on --help or a mistake.
BenchOptions parseBenchOptions(int argc, char** argv);
