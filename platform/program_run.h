#pragma once
// Running a helper program to its end, for the films that the ffmpeg
// program encodes and the shapes plasticarium-export reads back: found on
// PATH (or named by its path), its input from a file or none, its output
// and errors kept in a log file for the message a failure gives.

#include <string>
#include <vector>

// Runs `name` (looked up on PATH, or a path) with `arguments` and waits
// for it; its standard input comes from `inputPath` ("" for none), its
// standard output and error go to `logPath`. True with the exit status in
// *status once it ran; false, with the reason ("not found"), when it could
// not be started.
bool runProgram(const std::string& name, const std::vector<std::string>& arguments,
                const std::string& inputPath, const std::string& logPath, int* status,
                std::string* why);
