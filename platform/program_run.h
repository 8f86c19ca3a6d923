#pragma once
// Running a helper program to its end, for the films that the ffmpeg
// program encodes: found on PATH, no console input, its output and errors
// kept in a log file for the message a failure gives.

#include <string>
#include <vector>

// Runs `name` (looked up on PATH) with `arguments` and waits for it; its
// standard output and error go to `logPath`. True with the exit status in
// *status once it ran; false, with the reason ("not found"), when it could
// not be started.
bool runProgram(const std::string& name, const std::vector<std::string>& arguments,
                const std::string& logPath, int* status, std::string* why);
