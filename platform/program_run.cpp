/*
 * Runs a program with its input from a file and its output and errors in a log. startProgram
 * spawns it and records the process in RunningProgram; programEnded polls or waits for that
 * process, reaps it and turns its end into one status number. runProgram chains the two and blocks
 * until the program ends.
 */
#include "platform/program_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

bool startProgram(const std::string& name, const std::vector<std::string>& arguments,
                  const std::string& inputPath, const std::string& logPath, RunningProgram* program,
                  std::string* why)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(name.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(
        &actions, 0, inputPath.empty() ? "/dev/null" : inputPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // Must follow the open of descriptor 1: both streams then share one file offset and do not
    // overwrite each other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t child = 0;
    // Returns the error number itself, and looks a name without a slash up in PATH.
    const int failed = posix_spawnp(&child, name.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        *why = name + ": " + (failed == ENOENT ? std::string("not found") : std::strerror(failed));
        return false;
    }
    program->process = child;
    program->running = true;
    return true;
}

bool programEnded(RunningProgram* program, bool wait, int* status)
{
    if (!program->running) {
        return true;
    }
    int waited = 0;
    pid_t got = 0;
    while ((got = waitpid(static_cast<pid_t>(program->process), &waited, wait ? 0 : WNOHANG)) < 0 &&
           errno == EINTR) {
    }
    // With WNOHANG, 0 means the child is still running.
    if (got == 0) {
        return false;
    }
    // Later calls return true at once and leave *status alone. Exit code 3 gives 3, an end by
    // signal 9 gives 128 + 9 = 137.
    program->running = false;
    *status = got < 0 ? 127 : WIFEXITED(waited) ? WEXITSTATUS(waited) : 128 + WTERMSIG(waited);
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
    if (*status == 127) {
        // The shell's code for a program that could not be run.
        *why = name + ": not found";
        return false;
    }
    return true;
}
