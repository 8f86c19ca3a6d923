/*
 * Turns measured results into text: tables on standard output and a Markdown section that replaces
 * its own earlier copy in a file. gatherMachineFacts collects what the figures depend on, such as
 * the processor, the renderer and the shader. printTimings and writeTimingsMarkdown both take
 * their rows from orderedRows and their checks from targetRows, so the two reports agree.
 * printCensus stands apart and works on allocation counts. The row helpers hand out pointers into
 * the caller's results, which must therefore stay unchanged while a report is made.
 */
#include "bench/bench_report.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "bench/alloc_census.h"
#include "bench/bench_processes.h"

namespace {

// The targets decide the verdicts only; the "1.5" shown in the console and Markdown tables is
// written out there and has to be changed along with these.
constexpr double FfdTarget = 1.5;
constexpr double RoundTripTarget = 1.5;
// An existing report is found by these exact texts. After a change to them, the block in an old
// file is no longer recognised and a new one is put in front of it.
const char* const BeginMarker = "<!-- plasticarium-bench: begin -->";
const char* const EndMarker = "<!-- plasticarium-bench: end -->";

// Rows in this order of labels; each label keeps the order of its models.
const char* const RowOrder[] = {"taper", "bend",    "twist (bracket)", "ffd + lattice",
                                "ffd",   "surface", "bend (bracket)"};

// The pattern must take exactly one double. Longer results are cut to 63 characters.
std::string format(const char* pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string rangeText(const std::vector<double>& values)
{
    return format("%.2f", smallestOf(values)) + "–" + format("%.2f", largestOf(values));
}

// Gives for example "16.70 (16.50–17.10)", or "-" when nothing was measured or no ratio could be
// formed.
std::string spreadText(const std::vector<double>& values)
{
    if (values.empty()) {
        return "-";
    }
    return format("%.2f", medianOf(values)) + " (" + format("%.2f", smallestOf(values)) + "–" +
           format("%.2f", largestOf(values)) + ")";
}

// Returns the first match, or null when the case was not measured, which callers have to check.
const CaseResult* findResult(const std::vector<CaseResult>& results, const std::string& label,
                             int model)
{
    for (const CaseResult& result : results) {
        if (result.which.label == label && result.which.model == model) {
            return &result;
        }
    }
    return nullptr;
}

// Ratios of two cases round by round, so each ratio compares passes taken
// under the same load.
std::vector<double> roundRatios(const CaseResult& top, const CaseResult& bottom)
{
    std::vector<double> ratios;
    // The same index must mean the same round in both lists. Rounds that only one case has are
    // left out, as are those with no positive time below the line: 18 and 20 over 12 and 0 give
    // the single ratio 1.5.
    for (size_t r = 0; r < top.frameMs.size() && r < bottom.frameMs.size(); ++r) {
        if (bottom.frameMs[r] > 0.0) {
            ratios.push_back(top.frameMs[r] / bottom.frameMs[r]);
        }
    }
    return ratios;
}

// A result whose label is missing from RowOrder gets no row in the timing tables, so a new kind of
// case needs an entry there.
std::vector<const CaseResult*> orderedRows(const std::vector<CaseResult>& results)
{
    std::vector<const CaseResult*> rows;
    for (const char* label : RowOrder) {
        for (const CaseResult& result : results) {
            if (result.which.label == label) {
                rows.push_back(&result);
            }
        }
    }
    return rows;
}

// Returns the rest of the line behind key, or an empty string when key does not occur. The last
// line may lack its newline.
std::string firstLineAfter(const std::string& text, const std::string& key)
{
    const size_t at = text.find(key);
    if (at == std::string::npos) {
        return "";
    }
    const size_t start = at + key.size();
    const size_t end = text.find('\n', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string verdict(bool holds)
{
    return holds ? "holds" : "FAILS";
}

// One checked ratio, ready for either report: the unrounded ratio is kept beside its texts so that
// each report can format it itself.
struct TargetRow {
    std::string what;
    std::string detail;
    double ratio;
    std::string spread;
    bool holds;
};

// Builds two groups of checks: both free-form cases against taper of the same model, then the
// round trip against the frame time for each case that replies. Cases that were not measured are
// skipped rather than reported as failed.
std::vector<TargetRow> targetRows(const std::vector<CaseResult>& results)
{
    std::vector<TargetRow> rows;
    for (int model = 0; model < BenchModelCount; ++model) {
        const CaseResult* taper = findResult(results, "taper", model);
        for (const char* label : {"ffd", "ffd + lattice"}) {
            const CaseResult* ffd = findResult(results, label, model);
            if (taper == nullptr || ffd == nullptr) {
                continue;
            }
            const std::vector<double> ratios = roundRatios(*ffd, *taper);
            const double ratio = medianOf(ratios);
            // The verdict uses the unrounded ratio, so 1.504 is shown as 1.50 and still fails.
            rows.push_back({std::string(label) + " / taper, " + modelLabel(ffd->which),
                            format("%.2f", medianOf(ffd->frameMs)) + " ms against " +
                                format("%.2f", medianOf(taper->frameMs)) + " ms",
                            ratio, rangeText(ratios), ratio <= FfdTarget});
        }
    }
    for (const CaseResult* result : orderedRows(results)) {
        if (result->roundTripMs.empty()) {
            continue;
        }
        const double frame = medianOf(result->frameMs);
        // Divides the median round trip by the median frame time; worst puts the slowest round
        // trip over the same median. With a frame of 16 ms, a median trip of 20 ms and a slowest
        // of 28 ms, the ratio is 1.25 and the worst 1.75. The test for zero avoids a division by
        // zero.
        const double ratio = frame > 0.0 ? medianOf(result->roundTripMs) / frame : 0.0;
        const double worst = frame > 0.0 ? largestOf(result->roundTripMs) / frame : 0.0;
        rows.push_back(
            {"round trip / frame, " + result->which.label + ", " + modelLabel(result->which),
             format("%.2f", medianOf(result->roundTripMs)) + " ms against " +
                 format("%.2f", frame) + " ms",
             ratio, "worst " + format("%.2f", worst), ratio <= RoundTripTarget});
    }
    return rows;
}

std::string settingsText(const BenchSettings& settings)
{
    std::ostringstream text;
    text << settings.rounds << " rounds; per case and round a burst of " << settings.burst
         << " status queries and " << settings.singles << " single queries; twist brackets of "
         << settings.bracket << " passes";
    return text.str();
}

}  // namespace

// Call this before measuring, because the reports present the load average as the one at the
// start, and while display is up, because glxinfo connects to it. The isolated flag is not set
// here; it is left to the caller.
MachineFacts gatherMachineFacts(const std::string& display, const std::string& viewerPath)
{
    MachineFacts facts;
    // The shaders change under the benchmark's feet: name the free-form one
    // that was measured by its git blob id, which finds its commit.
    facts.shaderBlob = "unknown";
    if (programOnPath("git")) {
        int status = -1;
        const std::string folder = viewerPath.substr(0, viewerPath.rfind('/') + 1);
        // Hashes the file beside the viewer, which is the one the viewer loads, not the one in the
        // source tree. The hash has 40 hexadecimal digits in a SHA-1 repository, hence the length
        // check; only the first 12 are shown.
        const std::string blob =
            runCommand({"git", "hash-object", folder + "ffd.vert"}, {}, &status);
        if (status == 0 && blob.size() >= 40) {
            const std::string head = runCommand(
                {"git", "-C", PLASTICARIUM_SOURCE_DIR, "rev-parse", "HEAD:shaders/ffd.vert"}, {},
                &status);
            const std::string commit =
                runCommand({"git", "-C", PLASTICARIUM_SOURCE_DIR, "rev-parse", "--short", "HEAD"},
                           {}, &status);
            facts.shaderBlob = blob.substr(0, 12);
            // Comparing 40 characters leaves out the newline that git prints after each hash.
            if (head.compare(0, 40, blob, 0, 40) == 0) {
                facts.shaderBlob += ", as committed at " + commit.substr(0, commit.find('\n'));
            } else {
                facts.shaderBlob +=
                    ", not the one committed at " + commit.substr(0, commit.find('\n'));
            }
        }
    }
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        // The file repeats this line for each logical processor; the first one is enough. The name
        // starts two characters after the colon's position, past the colon and the space.
        if (line.compare(0, 10, "model name") == 0 && facts.cpu.empty()) {
            const size_t colon = line.find(':');
            facts.cpu = colon == std::string::npos ? line : line.substr(colon + 2);
        }
    }
    if (facts.cpu.empty()) {
        facts.cpu = "unknown";
    }
    facts.cores = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    std::ifstream load("/proc/loadavg");
    std::getline(load, facts.loadAverage);

    char date[64];
    const std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
    facts.date = date;

    facts.renderer = "unknown: glxinfo (Debian package mesa-utils) is not installed";
    if (programOnPath("glxinfo")) {
        int status = -1;
        // The variable makes Mesa answer with its software renderer. The status is not looked at:
        // a failed run gives no renderer line, and the empty string is replaced below.
        const std::string info = runCommand(
            {"glxinfo", "-B"}, {{"DISPLAY", display}, {"LIBGL_ALWAYS_SOFTWARE", "1"}}, &status);
        facts.renderer = firstLineAfter(info, "OpenGL renderer string: ");
        facts.glVersion = firstLineAfter(info, "OpenGL version string: ");
        if (facts.renderer.empty()) {
            facts.renderer = "unknown: glxinfo -B gave no renderer string";
        }
    }
    return facts;
}

void printTimings(const std::vector<CaseResult>& results, const MachineFacts& facts,
                  const BenchSettings& settings)
{
    std::printf("Plasticarium benchmark, %s\n", facts.date.c_str());
    std::printf("CPU: %s, %d cores; OpenGL renderer: %s%s%s\n", facts.cpu.c_str(), facts.cores,
                facts.renderer.c_str(), facts.glVersion.empty() ? "" : ", ",
                facts.glVersion.c_str());
    std::printf("%s; load average at the start: %s; ffd.vert blob %s\n\n",
                settingsText(settings).c_str(), facts.loadAverage.c_str(),
                facts.shaderBlob.c_str());
    std::printf("%-16s %-13s %-26s %7s %-26s\n", "mode", "model", "frame ms: median (min-max)",
                "fps", "round trip ms: median (min-max)");
    for (const CaseResult* result : orderedRows(results)) {
        const double frame = medianOf(result->frameMs);
        std::printf("%-16s %-13s %-26s %7.1f %-26s\n", result->which.label.c_str(),
                    modelLabel(result->which).c_str(), spreadText(result->frameMs).c_str(),
                    frame > 0.0 ? 1000.0 / frame : 0.0,
                    result->roundTripMs.empty() ? "no reply in this mode"
                                                : spreadText(result->roundTripMs).c_str());
    }
    std::printf("\nTargets (ratios of figures from the same rounds):\n");
    for (const TargetRow& row : targetRows(results)) {
        std::printf("  %-48s %5.2f (%s; %s)  <= 1.5 %s\n", row.what.c_str(), row.ratio,
                    row.spread.c_str(), row.detail.c_str(), verdict(row.holds).c_str());
    }
    // Bend is measured both ways, and a ratio near 1 shows that brackets agree with replies: 12.6
    // ms by bracket over 12.0 ms by replies gives 1.05. Twist has no replies, so its figures rest
    // on this check.
    for (int model = 0; model < BenchModelCount; ++model) {
        const CaseResult* direct = findResult(results, "bend", model);
        const CaseResult* bracket = findResult(results, "bend (bracket)", model);
        if (direct != nullptr && bracket != nullptr) {
            std::printf("  bracket check, bend %-12s bracket / replies %.2f (%s)\n",
                        modelLabel(direct->which).c_str(), medianOf(roundRatios(*bracket, *direct)),
                        spreadText(roundRatios(*bracket, *direct)).c_str());
        }
    }
    std::fflush(stdout);
}

// Own allocations are compared exactly with the expected number, while the others are only
// reported. A row is marked unexpected when the two numbers differ or when an idle pass made an
// allocation of its own.
void printCensus(const std::vector<CensusResult>& results)
{
    std::printf(
        "Allocation census: heap allocations per pass of the loop, booked at each buffer swap\n");
    std::printf("%-16s %-13s %7s %13s %15s %9s %17s %16s\n", "mode", "model", "passes",
                "idle w/ own", "own (expected)", "own/pass", "others per pass", "others max/pass");
    for (const CensusResult& result : results) {
        // Joined into one text first, so that a pair such as "12 (12)" is padded as a single
        // column.
        char own[48];
        std::snprintf(own, sizeof own, "%ld (%ld)", result.ownAllocations,
                      result.expectedOwnAllocations);
        std::printf(
            "%-16s %-13s %7ld %13ld %15s %8s%ld %17.1f %16ld%s\n", result.which.label.c_str(),
            modelLabel(result.which).c_str(), result.passes, result.idlePassesWithOwnAllocation,
            own,
            result.mostOwnInOnePass >= CensusBuckets - 1 ? ">=" : "<=", result.mostOwnInOnePass,
            result.passes > 0 ? static_cast<double>(result.otherAllocations) / result.passes : 0.0,
            result.mostOtherInOnePass,
            result.ownAllocations == result.expectedOwnAllocations &&
                    result.idlePassesWithOwnAllocation == 0
                ? ""
                : "  <- unexpected");
    }
    std::fflush(stdout);
}

// Builds the whole block in memory, then puts it into the text of the file at path. Text outside
// the two markers is kept, so notes written around the block survive a new run, while edits inside
// it are lost.
void writeTimingsMarkdown(const std::string& path, const std::vector<CaseResult>& results,
                          const MachineFacts& facts, const BenchSettings& settings,
                          const std::string& commandLine)
{
    std::ostringstream block;
    block << BeginMarker << "\n";
    block << "## Frame time and reply latency\n\n";
    block << "Written by `" << commandLine << "` on " << facts.date << ".\n\n";
    block << "| machine | |\n|---|---|\n";
    block << "| CPU | " << facts.cpu << ", " << facts.cores << " cores |\n";
    block << "| OpenGL renderer | " << facts.renderer << " |\n";
    if (!facts.glVersion.empty()) {
        block << "| OpenGL version | " << facts.glVersion << " |\n";
    }
    block << "| load average at the start | " << facts.loadAverage << " |\n";
    block << "| network | " << (facts.isolated ? "private namespace" : "host (port 55555 was free)")
          << " |\n";
    block << "| free-form shader measured | `ffd.vert` blob " << facts.shaderBlob << " |\n";
    block << "| settings | " << settingsText(settings) << " |\n\n";

    block
        << "Each figure is the median over the rounds, with the smallest and largest in brackets. "
           "A frame time is one pass of the viewer's loop (one frame drawn, one message taken), "
           "timed from the first to the last reply of a burst of status queries; twist, which "
           "never replies, is timed by brackets (see below). A round trip is one status query "
           "sent at a random point of a pass, until its reply.\n\n";
    block << "| mode | model | frame time, ms | frames/s | query round trip, ms |\n";
    block << "|---|---|---|---|---|\n";
    for (const CaseResult* result : orderedRows(results)) {
        const double frame = medianOf(result->frameMs);
        block << "| " << result->which.label << " | " << modelLabel(result->which) << " | "
              << spreadText(result->frameMs) << " | "
              << format("%.1f", frame > 0.0 ? 1000.0 / frame : 0.0) << " | "
              << (result->roundTripMs.empty() ? "no reply in this mode"
                                              : spreadText(result->roundTripMs))
              << " |\n";
    }
    block << "\n### Targets\n\n";
    block << "Ratios are taken round by round between figures of the same round, then the median "
             "(smallest–largest) of those ratios.\n\n";
    block << "| check | ratio | spread | figures | target | |\n|---|---|---|---|---|---|\n";
    for (const TargetRow& row : targetRows(results)) {
        block << "| " << row.what << " | " << format("%.2f", row.ratio) << " | " << row.spread
              << " | " << row.detail << " | ≤ 1.5 | " << verdict(row.holds) << " |\n";
    }
    block << "\nTwist is timed by brackets: from taper at rest, one write holds a switch to twist, "
          << settings.bracket
          << " set-value messages, a switch back to taper and a status query; "
             "the same bracket without the set-value messages is subtracted, which leaves "
          << settings.bracket
          << " twist passes. The rows *bend (bracket)* time bend both ways "
             "as a check of the method:\n\n";
    block << "| model | bend by bracket / bend by replies |\n|---|---|\n";
    for (int model = 0; model < BenchModelCount; ++model) {
        const CaseResult* direct = findResult(results, "bend", model);
        const CaseResult* bracket = findResult(results, "bend (bracket)", model);
        if (direct != nullptr && bracket != nullptr) {
            block << "| " << modelLabel(direct->which) << " | "
                  << spreadText(roundRatios(*bracket, *direct)) << " |\n";
        }
    }
    block << EndMarker << "\n";

    std::string old;
    {
        // The inner scope closes the file before it is opened again for writing. A file that does
        // not exist reads as empty text.
        std::ifstream in(path);
        std::ostringstream whole;
        whole << in.rdbuf();
        old = whole.str();
    }
    std::string updated;
    const size_t begin = old.find(BeginMarker);
    const size_t end = old.find(EndMarker);
    // Replaces the old block only when both markers are there in the right order; otherwise there
    // is no clear range to cut out.
    if (begin != std::string::npos && end != std::string::npos && end > begin) {
        size_t after = end + std::char_traits<char>::length(EndMarker);
        // The new block ends with its own newline, so the old one is dropped too; otherwise each
        // run would add an empty line after the block.
        if (after < old.size() && old[after] == '\n') {
            ++after;
        }
        updated = old.substr(0, begin) + block.str() + old.substr(after);
    } else if (old.empty()) {
        // A new file gets a title. On the next run the begin marker is found at offset 15, right
        // behind the title and its empty line, so the title stays.
        updated = "# Performance\n\n" + block.str();
    } else {
        // Text without a usable pair of markers is kept whole below the new block.
        updated = block.str() + "\n" + old;
    }
    std::ofstream out(path, std::ios::trunc);
    out << updated;
    // A failed open leaves the stream in a failed state as well, so this one test covers both
    // opening and writing.
    if (!out) {
        benchFail("cannot write " + path);
    }
}
