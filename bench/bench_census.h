#pragma once
// The allocation census: the viewer runs with the census library preloaded
// (alloc_census.cpp), and for each case the benchmark counts, pass by pass,
// the allocations made by the viewer's own code, first over idle passes,
// then over passes that each take a status query or a set-value message. It
// checks them against the small buffers that a message needs (one for the
// decoded digits of a command or of a query's selection, one for a reply)
// and lists every allocating call site by library.

#include <string>
#include <vector>

#include "bench/bench_cases.h"
#include "bench/bench_processes.h"

struct CensusSettings {
    int idlePasses = 60;  // passes with no message, per case
    int messages = 20;    // queries, then as many set-value messages, per case
    double replyTimeout = 60.0;
};

struct CensusResult {
    BenchCase which;
    long passes = 0;
    long idlePassesWithOwnAllocation = 0;  // should be 0
    long ownAllocations = 0;
    long expectedOwnAllocations = 0;
    long mostOwnInOnePass = 0;  // bucket index; 4 means 4 or more
    long otherAllocations = 0;
    long mostOtherInOnePass = 0;
};

// Maps a fresh record and returns the environment that preloads the census
// library into the viewer.
EnvironmentList prepareCensus(const std::string& libraryPath);
// Measures every case; the viewer must be connected and idle.
std::vector<CensusResult> runCensus(const std::vector<BenchCase>& cases,
                                    const CensusSettings& settings);
// After the viewer has ended: its allocating call sites, summed by object
// file, the viewer's own ones by function (names read with nm from
// viewerPath). One text block.
std::string censusCallSites(const std::string& viewerPath);
void removeCensusFiles();
// True when every case made exactly the expected own allocations and none
// in an idle pass.
bool censusAsExpected(const std::vector<CensusResult>& results);
