// plasticarium-bench: the frame time and reply latency of the real viewer,
// per mode and model, driven over its control link; also the fixed workload
// for profiling it and the census of its heap allocations.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_callgrind.h"
#include "bench/bench_census.h"
#include "bench/bench_isolation.h"
#include "bench/bench_link.h"
#include "bench/bench_measure.h"
#include "bench/bench_options.h"
#include "bench/bench_processes.h"
#include "bench/bench_progress.h"
#include "bench/bench_report.h"

namespace {

// The failure text in startAndConnect repeats this number as a literal, so the two must change
// together.
constexpr unsigned short ControlPort = 55555;
// Exit status of a census that found allocations beyond the message buffers.
constexpr int CensusMismatchStatus = 3;

// A DISPLAY that is set but empty counts as unset, so Xvfb is started for it as well as for
// forceXvfb.
std::string chooseDisplay(const BenchOptions& options)
{
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && display[0] != '\0' && !options.forceXvfb) {
        return display;
    }
    showProgress("starting Xvfb");
    return startXvfb();
}

// Two console lines of the viewer pace this start. It prints the first just before it blocks in
// accept, so the connect is not tried before the port is listening. It prints the second once
// accept has returned, which shows that the viewer itself has taken the connection.
void startAndConnect(const BenchOptions& options, const std::string& display,
                     const EnvironmentList& extra)
{
    ViewerLaunch launch;
    launch.executable = options.viewer;
    launch.wrapper = options.wrapper;
    launch.environment = {{"DISPLAY", display}, {"LIBGL_ALWAYS_SOFTWARE", "1"}};
    launch.environment.insert(launch.environment.end(), options.environment.begin(),
                              options.environment.end());
    launch.environment.insert(launch.environment.end(), extra.begin(), extra.end());

    showProgress("starting the viewer " + options.viewer);
    startViewer(launch);
    if (!waitForViewerText("Waiting for a client to connect...", options.startTimeout)) {
        // The viewer prints "Bind failed" with an error number before it quits, so that text tells
        // a taken port from the other ways a start can fail.
        const std::string console = viewerConsole();
        if (console.find("Bind failed") != std::string::npos) {
            benchFail("port 55555 is taken: the viewer could not listen on it; its console:\n" +
                      console);
        }
        benchFail("the viewer did not start listening; its console:\n" + console);
    }
    connectViewer(options.startTimeout);
    if (!waitForViewerText("Client Connected!", options.startTimeout)) {
        benchFail("the viewer did not take the connection; its console:\n" + viewerConsole());
    }
}

void quitViewer(const BenchOptions& options)
{
    closeViewerLink();
    // A non-zero status is reported but does not end the run, because main calls this before it
    // prints the results already measured.
    const int status = stopViewer(options.startTimeout);
    if (status != 0) {
        std::fprintf(stderr,
                     "plasticarium-bench: the viewer ended with status %d after the quit message\n",
                     status);
    }
}

// Runs a hook command of the profile workload, with %p the viewer's pid.
void runHook(const std::string& command)
{
    if (command.empty()) {
        return;
    }
    // The command is split before the pid goes in, and only the first %p of each word is replaced:
    // with pid 42, "out.%p" becomes "out.42" while "%p-%p" becomes "42-%p".
    std::vector<std::string> argv = splitWords(command);
    for (std::string& word : argv) {
        const size_t at = word.find("%p");
        if (at != std::string::npos) {
            word.replace(at, 2, std::to_string(viewerPid()));
        }
    }
    // Starting at -1 makes the hook count as failed unless runCommand stores a status of 0.
    int status = -1;
    runCommand(argv, {}, &status);
    if (status != 0) {
        benchFail("the command " + command + " failed");
    }
}

// Passes of the case: a burst of queries, or for twist a bracket of
// set-value messages closed by a switch to taper and one query.
void drivePasses(const BenchCase& which, int passes, double timeout)
{
    // An odd count is rounded up, 5 becoming 6. In taper and bend each query flips the viewer's
    // centreSelected, so an even number of them leaves the selection as it was.
    passes += passes % 2;
    if (which.method == TimedByBracket) {
        // The mode must be a single digit, since the viewer reads the stream in blocks of four
        // bytes. Mode 1 with 4 passes gives "0100", then four times "6500" (set value, code 500),
        // then the eight closing bytes: 28 in all.
        std::string bytes = "0" + std::to_string(which.mode) + "00";
        for (int i = 0; i < passes; ++i) {
            bytes += "6500";
        }
        // Twist answers no query, so the viewer is first switched to mode 0, where "S000" brings
        // exactly one reply. Messages are handled in order, so that reply proves that all the
        // set-value messages before it have been handled.
        sendMessages(bytes + "0000S000");
        // The allowance grows with the work: 6 passes add 60 to the timeout.
        receiveReplies(1, nullptr, nullptr, timeout + passes * 10.0);
    } else {
        std::vector<double> arrivals;
        queryBurst(which, passes, &arrivals, timeout + passes * 10.0);
    }
}

// A name that matches no case would end the loop with nothing driven, which is why main checks it
// with caseExists first.
void driveOneCase(const BenchOptions& options)
{
    for (const BenchCase& which : allBenchCases()) {
        if (caseName(which) != options.driveCase) {
            continue;
        }
        const double timeout = options.settings.replyTimeout * 10.0;
        showProgress("profile workload: " + caseName(which));
        settleInto(which, timeout);
        // The first passes of a state compile its shader variants; they are
        // not what a frame costs.
        drivePasses(which, options.warmupFrames, timeout);
        if (which.method == TimedByBracket) {
            // The warm-up bracket ended with the switch to taper, so the case's own mode has to be
            // set up again. Queries leave the mode alone, so the other cases need no second
            // settling.
            settleInto(which, timeout);
        }
        // The hooks enclose just the measured passes: settling and warm-up are over before
        // onSettled runs, and onDone waits until drivePasses has returned.
        runHook(options.onSettled);
        drivePasses(which, options.driveFrames, timeout);
        runHook(options.onDone);
        endProgress();
        std::printf("drove %d passes of %s\n", options.driveFrames, options.driveCase.c_str());
        return;
    }
}

bool caseExists(const std::string& name)
{
    for (const BenchCase& which : allBenchCases()) {
        if (caseName(which) == name) {
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    const BenchOptions options = parseBenchOptions(argc, argv);
    int status = 0;
    // Summarizing an existing callgrind file needs neither display nor viewer, so it returns
    // before any of them is started.
    if (!options.callgrindFile.empty()) {
        return summarizeCallgrind(options.callgrindFile, "plasticarium") ? 0 : 1;
    }

    // A mistyped case name is caught here, before the network, the display and the viewer are set
    // up, and the message lists the valid names.
    if (!options.driveCase.empty() && !caseExists(options.driveCase)) {
        std::string names;
        for (const BenchCase& which : allBenchCases()) {
            names += " " + caseName(which);
        }
        benchFail("no case " + options.driveCase + "; the cases are:" + names);
    }
    // The port is checked after this step so that the check looks at the network the viewer will
    // run in.
    enterPrivateNetwork(argc, argv, options.allowNamespace);
    requireFreePort(ControlPort, options.allowNamespace);
    const std::string display = chooseDisplay(options);

    EnvironmentList extra;
    // The census variables are part of the viewer's launch environment, so they must be ready
    // before it starts.
    if (options.census) {
        extra = prepareCensus(options.censusLibrary);
    }
    startAndConnect(options, display, extra);

    // A drive case takes precedence when a census is requested too.
    if (!options.driveCase.empty()) {
        driveOneCase(options);
        quitViewer(options);
    } else if (options.census) {
        const std::vector<CensusResult> results =
            runCensus(allBenchCases(), options.censusSettings);
        quitViewer(options);
        printCensus(results);
        std::printf("\n%s", censusCallSites(options.viewer).c_str());
        removeCensusFiles();
        if (!censusAsExpected(results)) {
            std::printf(
                "\nThe viewer's own code allocated where it should not (rows marked above).\n");
            // The status is kept rather than returned here, so that stopXvfb below still runs.
            status = CensusMismatchStatus;
        }
    } else {
        // The load average is read before the timed runs, so their own load does not count in it.
        MachineFacts facts = gatherMachineFacts(display, options.viewer);
        facts.isolated = inPrivateNetwork();
        const std::vector<CaseResult> results = runTimings(allBenchCases(), options.settings);
        quitViewer(options);
        printTimings(results, facts, options.settings);
        if (!options.output.empty()) {
            writeTimingsMarkdown(options.output, results, facts, options.settings,
                                 options.commandLine);
            std::printf("\nwritten to %s\n", options.output.c_str());
        }
    }
    stopXvfb();
    return status;
}
