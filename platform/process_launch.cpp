/*
 * Starts a program detached from this process and reports whether its exec worked. launchProgram
 * forks a child that forks again and exits; the grandchild takes a session of its own, redirects
 * its streams when there is a log, changes folder and execs. The parent reaps the child, then
 * learns the outcome from a pipe: end-of-file after a successful exec, an errno value after a
 * failed chdir or exec.
 */
#include "platform/process_launch.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

bool launchProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& folder, const std::string& logFile, std::string* why)
{
    // Built before the fork: the child only execs.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    if (access(program.c_str(), X_OK) != 0) {
        *why = program + ": " + std::strerror(errno);
        return false;
    }
    // Opened here, so that a log that cannot be written is told to us.
    int log = -1;
    if (!logFile.empty()) {
        log = open(logFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (log < 0) {
            *why = logFile + ": " + std::strerror(errno);
            return false;
        }
    }
    // A pipe closed on exec tells the parent whether the exec happened.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        *why = std::strerror(errno);
        if (log >= 0)
            close(log);
        return false;
    }
    pid_t child = fork();
    if (child < 0) {
        *why = std::strerror(errno);
        close(report[0]);
        close(report[1]);
        if (log >= 0)
            close(log);
        return false;
    }
    if (child == 0) {
        close(report[0]);
        // A grandchild, so nobody has to wait for the viewer.
        if (fork() != 0)
            _exit(0);
        setsid();
        // The copies dup2 makes lack close-on-exec, so they survive the exec while log itself
        // closes.
        if (log >= 0) {
            const int nothing = open("/dev/null", O_RDONLY);
            if (nothing >= 0)
                dup2(nothing, STDIN_FILENO);
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
        }
        int error = 0;
        if (chdir(folder.c_str()) == 0)
            execv(program.c_str(), argv.data());
        error = errno;
        ssize_t ignored = write(report[1], &error, sizeof error);
        (void)ignored;
        _exit(127);
    }
    // If the parent kept this write end, the read below would never see end-of-file.
    close(report[1]);
    if (log >= 0)
        close(log);
    waitpid(child, nullptr, 0);
    int error = 0;
    // Blocks until the exec closes the last write end (0 bytes read) or a whole errno value
    // arrives.
    ssize_t got = read(report[0], &error, sizeof error);
    close(report[0]);
    if (got == static_cast<ssize_t>(sizeof error)) {
        *why = program + ": " + std::strerror(error);
        return false;
    }
    return true;
}
