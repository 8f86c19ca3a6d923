#include "bench/bench_measure.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "bench/bench_link.h"
#include "bench/bench_processes.h"
#include "bench/bench_progress.h"

namespace {

constexpr int ModeTaper = 0;
constexpr int ModeBend = 2;

const std::string Query = "S000";  // in the nets: point 0, coordinate x
const std::string RestCode = "499";

// Fixed seed: the pauses before single queries differ from pass to pass but
// not from run to run.
std::mt19937 pauseSource(55555);

bool togglesParameter(int mode)
{
    return mode == ModeTaper || mode == ModeBend;
}

// What the k-th query after a settle answers: in taper and bend the queries
// alternate between the centre (code 499 at rest) and the amount (000); in
// the nets point 0 at rest gives 499.
std::string expectedReply(int mode, int k)
{
    if (togglesParameter(mode)) {
        return k % 2 == 0 ? RestCode : "000";
    }
    return RestCode;
}

void checkReplies(const BenchCase& which, const std::vector<std::string>& replies)
{
    const int mode = restingMode(which);
    for (size_t k = 0; k < replies.size(); ++k) {
        if (replies[k] != expectedReply(mode, static_cast<int>(k))) {
            benchFail("unexpected reply " + replies[k] + " in " + caseName(which) +
                      ": the viewer is not in the state the benchmark set");
        }
    }
}

void pauseUpTo(double seconds)
{
    std::uniform_real_distribution<double> share(0.0, 1.0);
    const double pause = seconds * share(pauseSource);
    std::this_thread::sleep_for(std::chrono::duration<double>(pause));
}

// Time from the send of one bracket to its reply: a switch into the mode,
// passes set-value messages in it, a switch to taper and a query.
double bracketTrial(const BenchCase& which, int passes, double replyTimeout)
{
    std::string bytes = "0" + std::to_string(which.mode) + "00";
    for (int i = 0; i < passes; ++i) {
        bytes += "6500";
    }
    bytes += "0000" + Query;
    std::vector<double> arrivals;
    std::vector<std::string> replies;
    const double sent = benchNow();
    sendMessages(bytes);
    receiveReplies(1, &arrivals, &replies, replyTimeout);
    if (replies[0] != RestCode) {
        benchFail("unexpected reply " + replies[0] + " to the bracket of " + caseName(which));
    }
    return arrivals[0] - sent;
}

double framesMs(const std::vector<double>& arrivals)
{
    return (arrivals.back() - arrivals.front()) * 1000.0 / static_cast<double>(arrivals.size() - 1);
}

void measureRound(CaseResult* result, const BenchSettings& settings)
{
    const BenchCase& which = result->which;
    if (which.method == TimedByBracket) {
        // Both brackets start right after a reply, so at the same point of a
        // pass; their difference is the twist passes alone.
        const double without = bracketTrial(which, 0, settings.replyTimeout);
        const double with = bracketTrial(which, settings.bracket, settings.replyTimeout);
        result->frameMs.push_back((with - without) * 1000.0 / settings.bracket);
        return;
    }
    std::vector<double> arrivals;
    queryBurst(which, settings.burst, &arrivals, settings.replyTimeout);
    const double frame = framesMs(arrivals);
    result->frameMs.push_back(frame);

    // Replies alternate in taper and bend; an even number of singles after
    // an even burst keeps the expected sequence aligned.
    for (int i = 0; i < settings.singles; ++i) {
        pauseUpTo(frame / 1000.0);
        std::vector<double> arrival;
        std::vector<std::string> replies;
        const double sent = benchNow();
        sendMessages(Query);
        receiveReplies(1, &arrival, &replies, settings.replyTimeout);
        if (replies[0] != expectedReply(restingMode(which), i)) {
            benchFail("unexpected reply " + replies[0] + " in " + caseName(which));
        }
        result->roundTripMs.push_back((arrival[0] - sent) * 1000.0);
    }
}

}  // namespace

void settleInto(const BenchCase& which, double replyTimeout)
{
    std::string bytes = setupMessages(which);
    // Two queries in taper and bend leave the amount selected, as a mode
    // change does.
    const int queries = togglesParameter(restingMode(which)) ? 2 : 1;
    for (int i = 0; i < queries; ++i) {
        bytes += Query;
    }
    sendMessages(bytes);
    std::vector<std::string> replies;
    receiveReplies(queries, nullptr, &replies, replyTimeout);
    checkReplies(which, replies);
}

void queryBurst(const BenchCase& which, int count, std::vector<double>* arrivals,
                double replyTimeout)
{
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        bytes += Query;
    }
    std::vector<std::string> replies;
    sendMessages(bytes);
    receiveReplies(count, arrivals, &replies, replyTimeout + count);
    checkReplies(which, replies);
}

std::vector<CaseResult> runTimings(const std::vector<BenchCase>& cases,
                                   const BenchSettings& settings)
{
    std::vector<CaseResult> results;
    for (const BenchCase& which : cases) {
        results.push_back({which, {}, {}});
    }
    for (int round = 1; round <= settings.rounds; ++round) {
        for (CaseResult& result : results) {
            const BenchCase& which = result.which;
            const std::string what =
                which.method == TimedByBracket
                    ? "bracket of " + std::to_string(settings.bracket) + " passes"
                    : std::to_string(settings.burst) + "-query burst, " +
                          std::to_string(settings.singles) + " single queries";
            showProgress("round " + std::to_string(round) + "/" + std::to_string(settings.rounds) +
                         ": " + which.label + ", " + modelLabel(which) + ": " + what);
            settleInto(which, settings.replyTimeout);
            measureRound(&result, settings);
        }
    }
    endProgress();
    return results;
}

double medianOf(std::vector<double> values)
{
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

double smallestOf(const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

double largestOf(const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}
