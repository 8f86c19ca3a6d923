// The one way out: the client sees the end of its stream before the
// process goes.
#include "app/shutdown.h"

#include <GL/freeglut.h>
#include <cstdlib>

#include "control/control_server.h"

namespace {
[[noreturn]] void endProgram(int status)
{
    closeControlLink();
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
