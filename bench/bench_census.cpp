/*
 * Counts the viewer's heap allocations case by case through a record file shared with the
 * preloaded library, and compares the viewer's own ones with what the messages should cost.
 * prepareCensus has to run before the viewer starts, since it returns the environment that names
 * the record. runCensus then stores a separate phase number for each measured case, under which
 * its passes are booked; phase 0 takes what happens between cases. Once the viewer has ended,
 * censusCallSites sums its list of call sites, and removeCensusFiles deletes both files.
 */
#include "bench/bench_census.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "bench/alloc_census.h"
#include "bench/bench_link.h"
#include "bench/bench_measure.h"
#include "bench/bench_progress.h"

namespace {

constexpr int ModeTaper = 0;
constexpr int ModeTwist = 1;
constexpr int ModeBend = 2;

// Filled by prepareCensus; until then shared is null and the phases must not be read.
struct CensusFiles {
    std::string record;
    std::string callers;
    CensusRecord* shared = nullptr;
};
CensusFiles census;

long passesIn(int phase)
{
    return census.shared->phases[phase].passes.load();
}

// Passes are booked under the phase currently stored, so waiting on a different one runs into the
// timeout.
void waitForPasses(int phase, long passes, double timeout)
{
    const double deadline = benchNow() + timeout;
    while (passesIn(phase) < passes) {
        if (benchNow() > deadline || !viewerRunning()) {
            benchFail("the viewer stopped drawing during the census");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Own allocations a query makes: the reply buffer, and in the nets the
// decoded selection digits as well; twist sends nothing and decodes nothing.
long queryAllocations(int mode)
{
    if (mode == ModeTwist) {
        return 0;
    }
    return mode == ModeTaper || mode == ModeBend ? 1 : 2;
}

std::string repeated(const std::string& message, int count)
{
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        bytes += message;
    }
    return bytes;
}

CensusResult measureCase(const BenchCase& which, int phase, const CensusSettings& settings)
{
    settleInto(which, settings.replyTimeout);
    if (which.method == TimedByBracket) {
        // The census looks at the mode itself, which never replies.
        sendMessages("0" + std::to_string(which.mode) + "00");
    }
    // A message's allocations are booked at the swap after the poll that
    // took it: two more passes and the set-up is booked between cases.
    waitForPasses(0, passesIn(0) + 3, settings.replyTimeout);
    census.shared->phase.store(phase);

    // The idle passes come first, and their buckets are read before a message is sent, because the
    // same phase goes on to collect the message passes. Bucket 0 stands for passes without an own
    // allocation, so the sum starts at 1.
    waitForPasses(phase, settings.idlePasses, settings.replyTimeout);
    long idleWithOwn = 0;
    for (int bucket = 1; bucket < CensusBuckets; ++bucket) {
        idleWithOwn += census.shared->phases[phase].passesWith[bucket].load();
    }

    // queryBurst waits for replies, which twist never sends, so here the queries are just sent and
    // the pass count below does the waiting.
    if (which.mode == ModeTwist) {
        sendMessages(repeated("S000", settings.messages));
    } else {
        std::vector<double> arrivals;
        queryBurst(which, settings.messages, &arrivals, settings.replyTimeout);
    }
    // Set-value messages that leave the state as it was: the rest code in
    // the nets, harmless values elsewhere.
    // Twist queries are not answered, so they may still be waiting too.
    const long outstanding = which.mode == ModeTwist ? 2 * settings.messages : settings.messages;
    const long beforeValues = passesIn(phase);
    sendMessages(repeated("6499", settings.messages));
    // The viewer takes one message per pass, so 20 messages mean waiting for 20 + 3 passes, or 40
    // + 3 in twist, where the queries may still be queued. The extra three leave room for the last
    // message to be booked. The timeout grows by one second per message.
    waitForPasses(phase, beforeValues + outstanding + 3, settings.replyTimeout + settings.messages);
    census.shared->phase.store(0);

    const CensusPhase& book = census.shared->phases[phase];
    CensusResult result;
    result.which = which;
    result.passes = book.passes.load();
    result.idlePassesWithOwnAllocation = idleWithOwn;
    result.ownAllocations = book.viewerAllocations.load();
    // Each set-value message adds one buffer to the cost of a query: with 20 messages, 40 in taper
    // and bend, 60 in the nets and 20 in twist.
    result.expectedOwnAllocations = settings.messages * (queryAllocations(which.mode) + 1);
    // Scanning down from the top bucket finds the largest number of own allocations seen in one
    // pass; if no bucket is filled, the result keeps its 0.
    for (int bucket = CensusBuckets - 1; bucket >= 0; --bucket) {
        if (book.passesWith[bucket].load() > 0) {
            result.mostOwnInOnePass = bucket;
            break;
        }
    }
    result.otherAllocations = book.otherAllocations.load();
    result.mostOtherInOnePass = book.mostOtherInOnePass.load();
    return result;
}

// Function start addresses of the program, from its symbol table.
std::map<unsigned long, std::string> programSymbols(const std::string& viewerPath)
{
    std::map<unsigned long, std::string> symbols;
    int status = -1;
    const std::string listing = runCommand({"nm", "-C", "--defined-only", viewerPath}, {}, &status);
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string address;
        std::string type;
        if (!(words >> address >> type) || (type != "T" && type != "t")) {
            continue;
        }
        std::string name;
        // Taking the rest of the line keeps demangled names with spaces whole, such as f(int,
        // char); substr then drops the space that follows the type letter. When symbols share an
        // address, the last one listed stays.
        std::getline(words, name);
        symbols[std::strtoul(address.c_str(), nullptr, 16)] = name.empty() ? "?" : name.substr(1);
    }
    return symbols;
}

std::string nameAt(const std::map<unsigned long, std::string>& symbols, unsigned long offset)
{
    // The function holding an offset is taken to be the last one that starts at or before it: with
    // starts 0x1000 and 0x1200, 0x1180 gives the first. An offset below every start, or an empty
    // table, gives "?". Ends are not known here, so an offset past the last function still gets
    // its name.
    auto after = symbols.upper_bound(offset);
    if (after == symbols.begin()) {
        return "?";
    }
    return std::prev(after)->second;
}

}  // namespace

EnvironmentList prepareCensus(const std::string& libraryPath)
{
    char pattern[] = "/tmp/plasticarium-census-XXXXXX";
    // mkstemp writes the real file name into pattern, which is why pattern serves as the record's
    // path further down.
    const int fd = mkstemp(pattern);
    if (fd < 0 || ftruncate(fd, sizeof(CensusRecord)) != 0) {
        benchFail("cannot make the census file");
    }
    // MAP_SHARED makes counts written by another process visible here, and the mapping stays valid
    // after the descriptor is closed.
    void* shared = mmap(nullptr, sizeof(CensusRecord), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (shared == MAP_FAILED) {
        benchFail("cannot map the census file");
    }
    // A fresh file is all zero bytes: every count 0, phase 0.
    census.shared = static_cast<CensusRecord*>(shared);
    census.record = pattern;
    census.callers = census.record + ".callers";
    return {{"LD_PRELOAD", libraryPath},
            {CensusFileVariable, census.record},
            {CensusCallersVariable, census.callers}};
}

std::vector<CensusResult> runCensus(const std::vector<BenchCase>& cases,
                                    const CensusSettings& settings)
{
    if (census.shared->attached.load() != 1) {
        benchFail("the census library did not attach to the viewer");
    }
    std::vector<CensusResult> results;
    int phase = 1;
    for (const BenchCase& which : cases) {
        // The bend bracket only checks a timing method; the census has bend.
        if (which.method == TimedByBracket && which.mode != ModeTwist) {
            continue;
        }
        // Phase 0 is reserved, which leaves room for CensusPhaseCount - 1 cases; those beyond that
        // are left out of the results.
        if (phase >= CensusPhaseCount) {
            break;
        }
        showProgress("census: " + which.label + ", " + modelLabel(which) + ": " +
                     std::to_string(settings.idlePasses) + " idle passes, " +
                     std::to_string(settings.messages) + " queries, " +
                     std::to_string(settings.messages) + " set-value messages");
        results.push_back(measureCase(which, phase, settings));
        ++phase;
    }
    endProgress();
    return results;
}

std::string censusCallSites(const std::string& viewerPath)
{
    std::ifstream file(census.callers);
    if (!file) {
        return "(the viewer wrote no list of call sites)\n";
    }
    const std::map<unsigned long, std::string> symbols = programSymbols(viewerPath);
    std::map<std::string, long> byObject;
    std::map<std::string, long> ownByFunction;
    long lost = 0;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string count;
        std::string object;
        std::string offset;
        std::string symbol;
        std::string own;
        std::getline(fields, count, '\t');
        std::getline(fields, object, '\t');
        std::getline(fields, offset, '\t');
        std::getline(fields, symbol, '\t');
        std::getline(fields, own, '\t');
        const long calls = std::strtol(count.c_str(), nullptr, 10);
        // This row carries a total for calls that found no place in the table, so it must not be
        // counted as an object file.
        if (object == "lost") {
            lost = calls;
            continue;
        }
        const size_t slash = object.rfind('/');
        byObject[slash == std::string::npos ? object : object.substr(slash + 1)] += calls;
        if (own == "1") {
            // Several call sites within one function resolve to the same name, and their counts
            // add up.
            ownByFunction[nameAt(symbols, std::strtoul(offset.c_str(), nullptr, 16))] += calls;
        }
    }
    std::vector<std::pair<long, std::string>> objects;
    for (const auto& entry : byObject) {
        objects.push_back({entry.second, entry.first});
    }
    // Sorting through reverse iterators puts the largest count first.
    std::sort(objects.rbegin(), objects.rend());
    std::ostringstream text;
    text << "Allocation calls over the whole run (start-up included), by the object that made "
            "them:\n";
    for (const auto& entry : objects) {
        text << "  " << entry.first << "\t" << entry.second << "\n";
    }
    text << "Made by the viewer's own code, by function:\n";
    for (const auto& entry : ownByFunction) {
        text << "  " << entry.second << "\t" << entry.first << "\n";
    }
    if (lost > 0) {
        text << "  (" << lost << " calls from call sites beyond the census table)\n";
    }
    return text.str();
}

void removeCensusFiles()
{
    if (!census.record.empty()) {
        unlink(census.record.c_str());
        unlink(census.callers.c_str());
    }
}

bool censusAsExpected(const std::vector<CensusResult>& results)
{
    // The own count must match exactly, fewer failing as well as more. An empty list also fails,
    // since nothing was measured.
    for (const CensusResult& result : results) {
        if (result.ownAllocations != result.expectedOwnAllocations ||
            result.idlePassesWithOwnAllocation != 0) {
            return false;
        }
    }
    return !results.empty();
}
