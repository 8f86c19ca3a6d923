#include "app/main_loop.h"

#include <GL/freeglut.h>

#include "control/control_server.h"
#include "platform/idle_wait.h"

void runFlatOut()
{
    for (;;) {
        glutMainLoopEvent();
        pollControlLink();
    }
}

void runSleepingWhenIdle()
{
    // Once the link has ended, or has failed so that it is readable with
    // nothing to read, it would end every wait at once: from then on the
    // window alone is watched.
    bool watchLink = true;
    bool linkWoke = false;
    for (;;) {
        glutMainLoopEvent();
        const ControlPoll polled = pollControlLink();
        if (polled == ControlPollMessage) {
            // Drawn in the next pass, which also takes the next message of a
            // burst: no wait while anything may be pending.
            glutPostRedisplay();
            linkWoke = false;
            continue;
        }
        if (polled == ControlPollEnded || (linkWoke && polled == ControlPollNothing)) {
            watchLink = false;
        }
        linkWoke = waitForWindowOrSocket(watchLink ? controlSocket : InvalidSocket);
    }
}
