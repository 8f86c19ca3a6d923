#include "platform/stop_request.h"

#include <atomic>

#include <windows.h>

namespace {

std::atomic<bool> requested{false};

BOOL WINAPI noteRequest(DWORD)
{
    requested = true;
    // Handled: the process ends as the program decides, not at once. The
    // system still ends it a few seconds after a close or a log-off event.
    return TRUE;
}

}  // namespace

void watchStopRequests()
{
    SetConsoleCtrlHandler(noteRequest, TRUE);
}

bool stopRequested()
{
    return requested;
}

int stopRequestDescriptor()
{
    return -1;
}

int stopPollMs()
{
    return 250;
}
