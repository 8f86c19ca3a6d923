#pragma once
// The processes the benchmark runs: its own Xvfb, the viewer (optionally
// under a wrapper such as valgrind) with its console captured, and short
// helper commands whose output is read back. Every child started here is
// ended by benchFail, so a failed run leaves nothing behind.

#include <string>
#include <utility>
#include <vector>

using EnvironmentList = std::vector<std::pair<std::string, std::string>>;

// Prints "plasticarium-bench: <why>", ends the children and exits with 1.
[[noreturn]] void benchFail(const std::string& why);

// Starts Xvfb on a free display (1024x768x24) and returns its name, ":N".
std::string startXvfb();
void stopXvfb();

struct ViewerLaunch {
    std::string executable;            // absolute path of plasticarium
    std::vector<std::string> wrapper;  // put before the executable, may be empty
    EnvironmentList environment;       // set on top of ours
};

// Starts the viewer in the folder of its executable (it reads its shaders
// from there). Its standard output and error are collected.
void startViewer(const ViewerLaunch& launch);
// Waits until the viewer's console holds needle; false when the viewer
// ended or the time ran out first.
bool waitForViewerText(const char* needle, double seconds);
std::string viewerConsole();
bool viewerRunning();
// The viewer's process id (the wrapper's, when it runs under one), or -1.
int viewerPid();
// Waits for the viewer to end, killing it after seconds; its exit status, or
// -1 when it had to be killed.
int stopViewer(double seconds);

// Runs argv with extra environment, standard input from /dev/null, and
// returns what it printed on standard output; *status gets its exit status
// (-1 when it could not be run).
std::string runCommand(const std::vector<std::string>& argv, const EnvironmentList& environment,
                       int* status);

// True when the program can be found on PATH.
bool programOnPath(const char* name);
