/*
 * Starts a program detached from the caller through a double fork. The parent makes a pipe and
 * forks a child, which forks again and exits at once so that the parent can reap it. The
 * grandchild enters its own session, changes folder and execs, or sends errno back through the
 * pipe when the folder change or the exec fails.
 */
#include "platform/process_launch.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

bool launchProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& folder, std::string* why)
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
    // A pipe closed on exec tells the parent whether the exec happened.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        *why = std::strerror(errno);
        return false;
    }
    pid_t child = fork();
    if (child < 0) {
        *why = std::strerror(errno);
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (child == 0) {
        close(report[0]);
        // A grandchild, so nobody has to wait for the viewer.
        if (fork() != 0)
            _exit(0);
        setsid();
        int error = 0;
        if (chdir(folder.c_str()) == 0)
            execv(program.c_str(), argv.data());
        error = errno;
        ssize_t ignored = write(report[1], &error, sizeof error);
        (void)ignored;
        // _exit skips the exit handlers and the unflushed stdio buffers copied from the parent,
        // which would otherwise take effect twice.
        _exit(127);
    }
    // With this end left open, the read below would block after a successful exec instead of
    // seeing the end of the pipe.
    close(report[1]);
    waitpid(child, nullptr, 0);
    int error = 0;
    ssize_t got = read(report[0], &error, sizeof error);
    close(report[0]);
    if (got == static_cast<ssize_t>(sizeof error)) {
        *why = program + ": " + std::strerror(error);
        return false;
    }
    return true;
}
