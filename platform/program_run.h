#pragma once
// Running a helper program to its end, for the films that the ffmpeg
// program encodes and the shapes plasticarium-export reads back: found on
// PATH (or named by its path), its input from a file or none, its output
// and errors kept in a log file for the message a failure gives. Or started
// and looked at now and then, for a loop that must not wait on it (the
// hub's pictures).

#include <cstdint>
#include <string>
#include <vector>

// A program started and not yet seen to end: its process id (Linux) or
// process handle (Windows).
struct RunningProgram {
    std::intptr_t process = 0;
    bool running = false;
};

// Starts the program as runProgram does and returns at once. False, with
// the reason, when it could not be started.
bool startProgram(const std::string& name, const std::vector<std::string>& arguments,
                  const std::string& inputPath, const std::string& logPath, RunningProgram* program,
                  std::string* why);

// Whether a program started has ended, without waiting: true once it has,
// with its exit status (128 + the signal for one killed by a signal), and
// the process is then gone; false while it runs. `wait` waits for its end.
bool programEnded(RunningProgram* program, bool wait, int* status);

// Runs `name` (looked up on PATH, or a path) with `arguments` and waits
// for it; its standard input comes from `inputPath` ("" for none), its
// standard output and error go to `logPath`. True with the exit status in
// *status once it ran; false, with the reason ("not found"), when it could
// not be started.
bool runProgram(const std::string& name, const std::vector<std::string>& arguments,
                const std::string& inputPath, const std::string& logPath, int* status,
                std::string* why);
