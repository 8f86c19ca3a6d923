// The one way out: the client sees the end of its stream before the
// process goes.
#include "app/shutdown.h"

#include <GL/freeglut.h>
#include <cstdlib>

#include "control/control_server.h"
#include "platform/console_hold.h"

namespace {
[[noreturn]] void endProgram(int status)
{
    closeControlLink();
    // The client has its end of stream; the person gets the time to read
    // why, when the console would close with us.
    if (status != ExitOk)
        holdConsoleForReading();
    glutLeaveMainLoop();
    std::exit(status);
}
}  // namespace

void quitProgram()
{
    endProgram(ExitOk);
}

void quitOnFailure()
{
    endProgram(ExitFailure);
}
