#pragma once
// The record that the allocation census shares between the benchmark and
// the viewer: a file mapped by both. The benchmark names the phase (the case
// being measured, 0 between cases); the census library inside the viewer
// counts, at every buffer swap, the heap allocations made since the previous
// swap, split into those made by the viewer's own code and all others.

#include <atomic>

constexpr int CensusPhaseCount = 64;
constexpr int CensusBuckets = 5;  // passes with 0, 1, 2, 3, 4 or more own allocations

struct CensusPhase {
    std::atomic<long> passes;
    std::atomic<long> viewerAllocations;  // calls made from the viewer's executable
    std::atomic<long> otherAllocations;   // from libraries: toolkit, Mesa, C++ runtime
    std::atomic<long> mostOtherInOnePass;
    std::atomic<long> passesWith[CensusBuckets];
};

struct CensusRecord {
    std::atomic<int> phase;
    std::atomic<int> attached;  // set by the library once it counts
    CensusPhase phases[CensusPhaseCount];
};

// Environment of the viewer: the mapped record's path, and where the list of
// allocating call sites is written at exit.
constexpr const char* CensusFileVariable = "PLASTICARIUM_CENSUS_FILE";
constexpr const char* CensusCallersVariable = "PLASTICARIUM_CENSUS_CALLERS";
