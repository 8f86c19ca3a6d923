/*
 * Starts a helper program through CreateProcess and follows it by its process handle. startProgram
 * folds name and arguments into one quoted command line and opens the log and input files as
 * handles the child inherits. The process handle then lives in the caller's RunningProgram until
 * programEnded sees the end, reads the exit code and closes it; runProgram is the two in a row,
 * with an unlimited wait.
 */
#include "platform/program_run.h"

#include <windows.h>

namespace {

// One argument as CreateProcess's command line parser reads it back:
// quoted, with backslashes before a quote doubled.
std::string quoted(const std::string& argument)
{
    std::string text = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        // Backslashes are only counted until the next character shows what they mean: before a
        // quote, n become 2n + 1, so one backslash and a quote come out as three and the quote;
        // before anything else they stay as they are.
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            text.append(backslashes * 2 + 1, '\\');
        } else {
            text.append(backslashes, '\\');
        }
        backslashes = 0;
        text.push_back(c);
    }
    text.append(backslashes * 2, '\\');
    return text + "\"";
}

}  // namespace

bool startProgram(const std::string& name, const std::vector<std::string>& arguments,
                  const std::string& inputPath, const std::string& logPath, RunningProgram* program,
                  std::string* why)
{
    std::string line = quoted(name);
    for (const std::string& argument : arguments) {
        line += " " + quoted(argument);
    }
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    // CREATE_ALWAYS empties an earlier log, even if the start then fails.
    HANDLE log = CreateFileA(logPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE) {
        *why = logPath + ": cannot be written";
        return false;
    }
    HANDLE input = nullptr;
    if (!inputPath.empty()) {
        input = CreateFileA(inputPath.c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (input == INVALID_HANDLE_VALUE) {
            CloseHandle(log);
            *why = inputPath + ": cannot be read";
            return false;
        }
    }
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = log;
    startup.hStdError = log;
    PROCESS_INFORMATION process = {};
    std::vector<char> command(line.begin(), line.end());
    command.push_back('\0');
    const BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
    // The child holds its own inherited copies, so ours are closed whether or not it started.
    CloseHandle(log);
    if (input != nullptr) {
        CloseHandle(input);
    }
    if (!started) {
        *why = name +
               (GetLastError() == ERROR_FILE_NOT_FOUND ? ": not found" : ": could not be started");
        return false;
    }
    CloseHandle(process.hThread);
    program->process = reinterpret_cast<std::intptr_t>(process.hProcess);
    program->running = true;
    return true;
}

bool programEnded(RunningProgram* program, bool wait, int* status)
{
    // Asked again after the end, it answers true and leaves *status untouched.
    if (!program->running) {
        return true;
    }
    const HANDLE process = reinterpret_cast<HANDLE>(program->process);
    if (WaitForSingleObject(process, wait ? INFINITE : 0) == WAIT_TIMEOUT) {
        return false;
    }
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    program->running = false;
    *status = static_cast<int>(code);
    return true;
}

bool runProgram(const std::string& name, const std::vector<std::string>& arguments,
                const std::string& inputPath, const std::string& logPath, int* status,
                std::string* why)
{
    RunningProgram program;
    if (!startProgram(name, arguments, inputPath, logPath, &program, why)) {
        return false;
    }
    programEnded(&program, true, status);
    return true;
}
