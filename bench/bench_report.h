#pragma once
// The benchmark's results as a table on standard output and as a Markdown
// section of docs/performance.md, with the machine they were measured on and
// the checks of the targets.

#include <string>
#include <vector>

#include "bench/bench_census.h"
#include "bench/bench_measure.h"

struct MachineFacts {
    std::string cpu;
    int cores = 0;
    std::string renderer;
    std::string glVersion;
    std::string date;  // UTC
    std::string loadAverage;
    bool isolated = false;
    std::string shaderBlob;  // git blob id of the ffd.vert the viewer loads
};

// The CPU, core count, date and load; the renderer strings are read with
// glxinfo on the display the viewer uses, when it is installed.
MachineFacts gatherMachineFacts(const std::string& display, const std::string& viewerPath);

void printTimings(const std::vector<CaseResult>& results, const MachineFacts& facts,
                  const BenchSettings& settings);
void printCensus(const std::vector<CensusResult>& results);

// Writes the Markdown block into path between its markers, keeping whatever
// else the file holds (the hand-written profile section); a file without
// markers gets the block at its top.
void writeTimingsMarkdown(const std::string& path, const std::vector<CaseResult>& results,
                          const MachineFacts& facts, const BenchSettings& settings,
                          const std::string& commandLine);
