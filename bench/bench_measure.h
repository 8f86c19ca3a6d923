#pragma once
// The timing run. Each pass of the viewer's loop draws one frame and takes
// one message, so a burst of N status queries sent in one write is answered
// over N consecutive passes: the time from the first reply to the last,
// divided by N - 1, is the time of one pass, with nothing measured inside
// the viewer. A single query sent at a random moment gives the round trip
// a client sees. Twist never replies, so it is timed by a bracket: N twist
// set-value messages, a switch to taper and one query are answered after
// N twist passes more than the same bracket with no twist messages.

#include <vector>

#include "bench/bench_cases.h"

struct BenchSettings {
    int rounds = 7;    // every case is measured once per round
    int burst = 40;    // queries per burst, even
    int singles = 4;   // single round-trip queries per case and round, even
    int bracket = 40;  // twist passes per bracket
    double replyTimeout = 60.0;
};

struct CaseResult {
    BenchCase which;
    std::vector<double> frameMs;      // one figure per round
    std::vector<double> roundTripMs;  // every single query; empty for a bracket case
};

// Measures every case once per round, cases interleaved within a round so
// that ratios between modes are taken under the same load.
std::vector<CaseResult> runTimings(const std::vector<BenchCase>& cases,
                                   const BenchSettings& settings);

// Brings the viewer to the case's model and mode and waits until it has
// taken every message.
void settleInto(const BenchCase& which, double replyTimeout);

// Sends count queries in one write and waits for all their replies, checking
// that each is what the mode answers; arrivals gets the reply times.
void queryBurst(const BenchCase& which, int count, std::vector<double>* arrivals,
                double replyTimeout);

// Median, smallest and largest of a set of figures (0 for an empty set).
double medianOf(std::vector<double> values);
double smallestOf(const std::vector<double>& values);
double largestOf(const std::vector<double>& values);
