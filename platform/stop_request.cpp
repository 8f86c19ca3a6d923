#include "platform/stop_request.h"

#include <csignal>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

// Written by the handler alone, read by the loop.
volatile std::sig_atomic_t requested = 0;
// The pipe the handler writes to: [0] is watched, [1] written.
int wake[2] = {-1, -1};

void noteRequest(int)
{
    requested = 1;
    if (wake[1] >= 0) {
        const char byte = 1;
        // Non-blocking: a full pipe already wakes the wait.
        [[maybe_unused]] const ssize_t written = write(wake[1], &byte, 1);
    }
}

}  // namespace

void watchStopRequests()
{
    if (wake[0] < 0 && pipe(wake) == 0) {
        for (int end : wake) {
            fcntl(end, F_SETFD, FD_CLOEXEC);
            fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
        }
    }
    struct sigaction action = {};
    action.sa_handler = noteRequest;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    for (int signal : signals)
        sigaction(signal, &action, nullptr);
}

bool stopRequested()
{
    return requested != 0;
}

int stopRequestDescriptor()
{
    return wake[0];
}

int stopPollMs()
{
    // Without the pipe, the flag alone: looked at a few times a second.
    return wake[0] >= 0 ? -1 : 250;
}
