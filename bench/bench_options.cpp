/*
 * Turns the argument list into one BenchOptions value or ends the program. parseBenchOptions first
 * fills in defaults that depend on where the running program lies and on the source folder set at
 * compile time, then lets the arguments overwrite them from left to right, and last checks the
 * rules that span several options. Mistakes go through usageError, which does not return, so a
 * caller that gets a result can rely on those checks having passed.
 */
#include "bench/bench_options.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <unistd.h>

namespace {

// The defaults in brackets are typed by hand and do not follow the initialisers, such as the 30 of
// warmupFrames and the 60 of startTimeout, so change both together.
const char* const Usage =
    "usage: plasticarium-bench [options]\n"
    "Starts the viewer (under an Xvfb of its own when DISPLAY is unset), drives it over\n"
    "TCP port 55555 from a private network namespace when the system allows one, and\n"
    "measures the frame time and the status-query round trip of every mode.\n"
    "\n"
    "  --rounds N           rounds; every case is measured once per round (7)\n"
    "  --burst N            status queries per burst, even (40)\n"
    "  --singles N          single round-trip queries per case and round, even (4)\n"
    "  --bracket N          twist passes per bracket (40)\n"
    "  --quick              2 rounds of small bursts: a check that it all runs\n"
    "  --output FILE        Markdown report (default: docs/performance.md of the source)\n"
    "  --no-output          write no Markdown report\n"
    "  --viewer PATH        the viewer (default: plasticarium beside this program)\n"
    "  --census             count heap allocations per pass instead of timing\n"
    "  --census-library P   the preloaded census library (default: beside this program)\n"
    "  --case NAME --frames N\n"
    "                       only bring the viewer to NAME (for example ffd/torus-solid)\n"
    "                       and answer N queries, then quit: a fixed workload to profile\n"
    "  --warmup N           with --case: passes drawn before the measured ones (30)\n"
    "  --on-settled \"CMD\"   with --case: run CMD (%p: the viewer's pid) after the warm-up\n"
    "  --on-done \"CMD\"      with --case: run CMD after the measured passes\n"
    "  --wrap \"CMD ...\"     start the viewer under CMD (for example valgrind)\n"
    "  --env NAME=VALUE     extra environment for the viewer (repeatable)\n"
    "  --start-timeout S    seconds to wait for the viewer to listen (60)\n"
    "  --no-namespace       stay on the host's network (the port must be free)\n"
    "  --xvfb               use an Xvfb of its own even when DISPLAY is set\n"
    "  --callgrind-summary FILE\n"
    "                       print a callgrind profile of the viewer by object, per frame\n";

[[noreturn]] void usageError(const std::string& why)
{
    std::fprintf(stderr, "plasticarium-bench: %s\n\n%s", why.c_str(), Usage);
    std::exit(2);
}

// Accepts 1 to 100000 with nothing after the digits. "12x" fails because end stops at the x, an
// empty text because end stays at its start, and a number too large for long because strtol then
// returns LONG_MAX, which is over the limit.
int positiveNumber(const std::string& option, const char* text)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value <= 0 || value > 100000) {
        usageError(option + " needs a positive number");
    }
    return static_cast<int>(value);
}

std::string besideThisProgram(const char* name)
{
    char self[4096];
    // readlink writes no terminating zero; asking for one byte less than the buffer holds leaves
    // room to add it.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        return name;
    }
    self[length] = '\0';
    std::string path = self;
    // Keeps the last slash: "/opt/bin/bench" gives "/opt/bin/" plus name. Without a slash, npos +
    // 1 wraps to 0 and name stands alone.
    return path.substr(0, path.rfind('/') + 1) + name;
}

}  // namespace

// Quotes have no special meaning here: "sh -c 'a b'" gives the four words sh, -c, 'a and b'. Blank
// text gives an empty list.
std::vector<std::string> splitWords(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> list;
    std::string word;
    while (in >> word) {
        list.push_back(word);
    }
    return list;
}

BenchOptions parseBenchOptions(int argc, char** argv)
{
    BenchOptions options;
    options.viewer = besideThisProgram("plasticarium");
    options.censusLibrary = besideThisProgram("libplasticarium-alloc-census.so");
    options.output = std::string(PLASTICARIUM_SOURCE_DIR) + "/docs/performance.md";
    options.commandLine = "plasticarium-bench";
    for (int i = 1; i < argc; ++i) {
        // Joined with single spaces and without quoting, so an argument that holds spaces cannot
        // be told from several arguments in the report.
        options.commandLine += std::string(" ") + argv[i];
    }
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        // Takes the next argument as the value and moves i past it, so the loop does not read it
        // as an option. Call it once per option; option is a copy and still names the right one
        // afterwards.
        auto value = [&]() -> const char* {
            if (!hasValue) {
                usageError(option + " needs a value");
            }
            return argv[++i];
        };
        if (option == "--help" || option == "-h") {
            std::fputs(Usage, stdout);
            std::exit(0);
        } else if (option == "--rounds") {
            options.settings.rounds = positiveNumber(option, value());
        } else if (option == "--burst") {
            options.settings.burst = positiveNumber(option, value());
        } else if (option == "--singles") {
            options.settings.singles = positiveNumber(option, value());
        } else if (option == "--bracket") {
            options.settings.bracket = positiveNumber(option, value());
        } else if (option == "--quick") {
            // Options apply in order: "--quick --rounds 5" runs 5 rounds, "--rounds 5 --quick"
            // runs 2. The burst and singles set here must stay even to pass the checks below.
            options.settings.rounds = 2;
            options.settings.burst = 6;
            options.settings.singles = 2;
            options.settings.bracket = 6;
            options.censusSettings.idlePasses = 10;
            options.censusSettings.messages = 4;
        } else if (option == "--output") {
            options.output = value();
        } else if (option == "--no-output") {
            options.output.clear();
        } else if (option == "--viewer") {
            options.viewer = value();
        } else if (option == "--census") {
            options.census = true;
        } else if (option == "--census-library") {
            options.censusLibrary = value();
        } else if (option == "--case") {
            options.driveCase = value();
        } else if (option == "--frames") {
            options.driveFrames = positiveNumber(option, value());
        } else if (option == "--warmup") {
            options.warmupFrames = positiveNumber(option, value());
        } else if (option == "--on-settled") {
            options.onSettled = value();
        } else if (option == "--on-done") {
            options.onDone = value();
        } else if (option == "--wrap") {
            options.wrapper = splitWords(value());
        } else if (option == "--env") {
            const std::string entry = value();
            const size_t equals = entry.find('=');
            // Only the first equals sign splits, so "A=b=c" sets A to "b=c" and "A=" sets A to
            // nothing; "=x" has no name and is refused.
            if (equals == std::string::npos || equals == 0) {
                usageError("--env needs NAME=VALUE");
            }
            options.environment.push_back({entry.substr(0, equals), entry.substr(equals + 1)});
        } else if (option == "--start-timeout") {
            options.startTimeout = positiveNumber(option, value());
        } else if (option == "--no-namespace") {
            options.allowNamespace = false;
        } else if (option == "--xvfb") {
            options.forceXvfb = true;
        } else if (option == "--callgrind-summary") {
            options.callgrindFile = value();
        } else {
            usageError("unknown option " + option);
        }
    }
    if (options.settings.burst < 2 || options.settings.burst % 2 != 0) {
        usageError(
            "--burst must be even and at least 2: queries in taper and bend switch the parameter");
    }
    if (options.settings.singles % 2 != 0) {
        usageError("--singles must be even: queries in taper and bend switch the parameter");
    }
    // Both sides are true when neither option was given and false when both were; with just one of
    // them they differ. Zero can mean "not given" because positiveNumber refuses it.
    if (options.driveCase.empty() != (options.driveFrames == 0)) {
        usageError("--case and --frames go together");
    }
    // startViewer changes to the viewer's folder before exec, where a relative path would point
    // elsewhere. Started in /src, "build/plasticarium" becomes "/src/build/plasticarium".
    if (options.viewer.empty() || options.viewer[0] != '/') {
        char folder[4096];
        if (getcwd(folder, sizeof folder) != nullptr) {
            options.viewer = std::string(folder) + "/" + options.viewer;
        }
    }
    return options;
}
