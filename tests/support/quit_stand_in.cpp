// The shutdown routine as the unit tests see it: the socket steps of the
// real one, then the exit status, without a window toolkit to leave.
#include <cstdlib>

#include "app/shutdown.h"
#include "control/control_server.h"

void quitProgram()
{
    closeControlLink();
    std::exit(ExitOk);
}

void quitOnFailure()
{
    closeControlLink();
    std::exit(ExitFailure);
}
