/*
 * Starts, watches and ends the benchmark's child processes with fork, exec and pipes. Xvfb and the
 * viewer are recorded in children, so that benchFail can end them from wherever a failure occurs;
 * runCommand's helpers are waited for on the spot instead. The viewer's output flows through a
 * pipe to a reader thread, which appends it to console under a lock, and waitForViewerText and
 * viewerConsole read it from there. Each startViewer should be paired with a stopViewer, which
 * reaps the process and joins the thread. Whatever a child needs is built before fork, since
 * another thread may hold the heap's lock at that moment.
 */
#include "bench/bench_processes.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A pid of -1 means no such child. It must go back to -1 as soon as the process is reaped, because
// the system may then give the number to a stranger that endChild would signal.
struct ChildRecord {
    pid_t xvfb = -1;
    pid_t viewer = -1;
};
ChildRecord children;

// The viewer's console, filled by a reader thread so that a chatty wrapper
// can never block the viewer on a full pipe.
struct ConsoleRecord {
    std::mutex lock;
    std::condition_variable changed;
    std::string text;
    // True while no viewer has been started, so waitForViewerText returns at once instead of
    // waiting for output that cannot come.
    bool closed = true;
    std::thread reader;
};
ConsoleRecord console;

using Clock = std::chrono::steady_clock;

// Asks politely first: 200 polls 10 ms apart give the child about 2 seconds to end after SIGTERM,
// then SIGKILL forces it. The blocking waitpid afterwards reaps it, so no zombie stays.
void endChild(pid_t* pid)
{
    if (*pid <= 0) {
        return;
    }
    kill(*pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (waitpid(*pid, nullptr, WNOHANG) == *pid) {
            *pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(*pid, SIGKILL);
    waitpid(*pid, nullptr, 0);
    *pid = -1;
}

// The result points into the strings of argv, which must outlive it and stay unchanged until exec.
// The null pointer at the end is what exec stops at.
std::vector<char*> argumentVector(const std::vector<std::string>& argv)
{
    std::vector<char*> pointers;
    for (const std::string& argument : argv) {
        pointers.push_back(const_cast<char*>(argument.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

// The environment of a child, built before the fork: ours with the entries
// of the list put over it.
std::vector<std::string> environmentWith(const EnvironmentList& environment)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        bool replaced = false;
        for (const auto& pair : environment) {
            // Comparing the equals sign as well keeps a longer name apart: an entry for DISPLAY
            // replaces "DISPLAY=:0" but leaves "DISPLAY_X=1" alone.
            if (text.compare(0, pair.first.size() + 1, pair.first + "=") == 0) {
                replaced = true;
            }
        }
        if (!replaced) {
            entries.push_back(text);
        }
    }
    for (const auto& pair : environment) {
        entries.push_back(pair.first + "=" + pair.second);
    }
    return entries;
}

// In the child, after fork: only async-signal-safe calls until exec.
[[noreturn]] void execInChild(const std::vector<char*>& argv, const std::vector<char*>& envp)
{
    execvpe(argv[0], argv.data(), envp.data());
    const char message[] = "plasticarium-bench: cannot start a program\n";
    ssize_t ignored = write(2, message, sizeof message - 1);
    (void)ignored;
    // _exit skips the exit handlers and stdio buffers copied from the parent, which exit would run
    // and flush a second time. 127 is the shell's status for a command not found.
    _exit(127);
}

// Body of the reader thread; it owns fd and closes it. It runs until every write end of the pipe
// is closed, then sets closed and wakes the waiters, which would otherwise sleep until their
// deadline. The lock is not held during read, so a silent viewer blocks nobody.
void readConsole(int fd)
{
    char chunk[4096];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        std::lock_guard<std::mutex> hold(console.lock);
        console.text.append(chunk, static_cast<size_t>(got));
        console.changed.notify_all();
    }
    close(fd);
    std::lock_guard<std::mutex> hold(console.lock);
    console.closed = true;
    console.changed.notify_all();
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

void benchFail(const std::string& why)
{
    std::fprintf(stderr, "\nplasticarium-bench: %s\n", why.c_str());
    endChild(&children.viewer);
    endChild(&children.xvfb);
    // _Exit runs no destructors. Leaving through exit would destroy console.reader while it may
    // still be joinable, and that calls std::terminate.
    std::_Exit(1);
}

std::string startXvfb()
{
    if (!programOnPath("Xvfb")) {
        benchFail("no DISPLAY and no Xvfb on PATH (Debian package xvfb)");
    }
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        benchFail("cannot make a pipe for Xvfb");
    }
    // The child inherits this descriptor across fork and exec; Xvfb picks a free display and
    // writes its number there.
    const std::string fd = std::to_string(pipeEnds[1]);
    std::vector<std::string> argv = {"Xvfb",        "-displayfd", fd,    "-screen",   "0",
                                     "1024x768x24", "-nolisten",  "tcp", "-nolisten", "unix",
                                     "-noreset",    "+extension", "GLX"};
    std::vector<char*> pointers = argumentVector(argv);
    const std::vector<std::string> environment = environmentWith({});
    std::vector<char*> envp = argumentVector(environment);
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeEnds[0]);
        const int quiet = open("/dev/null", O_RDWR);
        dup2(quiet, 0);
        dup2(quiet, 1);
        dup2(quiet, 2);
        execInChild(pointers, envp);
    }
    // The parent must drop its copy of the write end, or the read below would not see the end of
    // the pipe when Xvfb dies early.
    close(pipeEnds[1]);
    if (pid < 0) {
        benchFail("cannot fork for Xvfb");
    }
    children.xvfb = pid;
    std::string number;
    char byte = 0;
    // Blocks until Xvfb is ready and has written its line: "99" and a newline give ":99". An end
    // of the pipe before any digit leaves number empty, which counts as a failed start.
    while (read(pipeEnds[0], &byte, 1) == 1 && byte != '\n') {
        number += byte;
    }
    close(pipeEnds[0]);
    if (number.empty()) {
        benchFail("Xvfb did not start");
    }
    return ":" + number;
}

void stopXvfb()
{
    endChild(&children.xvfb);
}

void startViewer(const ViewerLaunch& launch)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        benchFail("cannot make a pipe for the viewer's console");
    }
    std::vector<std::string> argv = launch.wrapper;
    argv.push_back(launch.executable);
    std::vector<char*> pointers = argumentVector(argv);
    const std::string folder = folderOf(launch.executable);
    const std::vector<std::string> environment = environmentWith(launch.environment);
    std::vector<char*> envp = argumentVector(environment);

    // The previous reader has to be finished before text is cleared without the lock, and
    // assigning to a thread that is still joinable would terminate the program.
    if (console.reader.joinable()) {
        console.reader.join();
    }
    console.text.clear();
    console.closed = false;

    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeEnds[0]);
        const int quiet = open("/dev/null", O_RDONLY);
        dup2(quiet, 0);
        dup2(pipeEnds[1], 1);
        dup2(pipeEnds[1], 2);
        if (chdir(folder.c_str()) != 0) {
            _exit(127);
        }
        execInChild(pointers, envp);
    }
    close(pipeEnds[1]);
    if (pid < 0) {
        close(pipeEnds[0]);
        benchFail("cannot fork for the viewer");
    }
    children.viewer = pid;
    console.reader = std::thread(readConsole, pipeEnds[0]);
}

bool waitForViewerText(const char* needle, double seconds)
{
    const auto deadline =
        Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    std::unique_lock<std::mutex> hold(console.lock);
    while (console.text.find(needle) == std::string::npos) {
        // Both ways out search the text once more, since output may have arrived together with the
        // timeout. wait_until gives up the lock while it sleeps, which lets the reader append.
        if (console.closed ||
            console.changed.wait_until(hold, deadline) == std::cv_status::timeout) {
            return console.text.find(needle) != std::string::npos;
        }
    }
    return true;
}

std::string viewerConsole()
{
    std::lock_guard<std::mutex> hold(console.lock);
    return console.text;
}

bool viewerRunning()
{
    if (children.viewer <= 0) {
        return false;
    }
    int status = 0;
    // This call reaps a viewer that has ended and drops its exit status, so a later stopViewer
    // returns -1 for it.
    if (waitpid(children.viewer, &status, WNOHANG) == children.viewer) {
        children.viewer = -1;
        return false;
    }
    return true;
}

int viewerPid()
{
    return children.viewer;
}

int stopViewer(double seconds)
{
    int result = -1;
    if (children.viewer > 0) {
        const auto deadline =
            Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
        int status = 0;
        bool ended = false;
        while (Clock::now() < deadline) {
            if (waitpid(children.viewer, &status, WNOHANG) == children.viewer) {
                ended = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (ended) {
            children.viewer = -1;
            result = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        } else {
            endChild(&children.viewer);
        }
    }
    // The reader returns once the pipe is closed, so after this join viewerConsole holds all the
    // output.
    if (console.reader.joinable()) {
        console.reader.join();
    }
    return result;
}

std::string runCommand(const std::vector<std::string>& argv, const EnvironmentList& environment,
                       int* status)
{
    *status = -1;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return "";
    }
    std::vector<char*> pointers = argumentVector(argv);
    const std::vector<std::string> entries = environmentWith(environment);
    std::vector<char*> envp = argumentVector(entries);
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeEnds[0]);
        const int quiet = open("/dev/null", O_RDWR);
        dup2(quiet, 0);
        dup2(pipeEnds[1], 1);
        dup2(quiet, 2);
        execInChild(pointers, envp);
    }
    close(pipeEnds[1]);
    if (pid < 0) {
        close(pipeEnds[0]);
        return "";
    }
    std::string output;
    char chunk[4096];
    ssize_t got;
    // Reads to the end before waiting: a child with more output than the pipe holds would block in
    // write, and waitpid would then wait for ever.
    while ((got = read(pipeEnds[0], chunk, sizeof chunk)) != 0) {
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        output.append(chunk, static_cast<size_t>(got));
    }
    close(pipeEnds[0]);
    int raw = 0;
    // A child ended by a signal leaves *status at -1, as do a failed pipe or fork.
    if (waitpid(pid, &raw, 0) == pid && WIFEXITED(raw)) {
        *status = WEXITSTATUS(raw);
    }
    return output;
}

bool programOnPath(const char* name)
{
    const char* path = std::getenv("PATH");
    if (path == nullptr) {
        return false;
    }
    std::string folders = path;
    size_t start = 0;
    // The last folder has no colon after it, so end becomes the size and start then passes it:
    // "/usr/bin:/bin" has 13 characters, start goes 0, 9, 14 and the loop stops.
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) {
            end = folders.size();
        }
        const std::string candidate = folders.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}
