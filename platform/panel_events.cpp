// The panel's idle wait on X11: the toolkit's connection is the one of the
// current GLX context.
#include "platform/panel_events.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <cerrno>
#include <poll.h>

unsigned long currentWindowId()
{
    return static_cast<unsigned long>(glXGetCurrentDrawable());
}

void waitForEvents(SocketHandle socket, SocketHandle watch, SocketHandle connecting, int timeoutMs)
{
    Display* display = glXGetCurrentDisplay();
    pollfd waiting[4];
    nfds_t count = 0;
    if (display) {
        // Xlib may already hold events it read along with a reply; poll
        // would not see those. XPending also sends what is buffered.
        if (XPending(display) > 0)
            return;
        waiting[count++] = pollfd{ConnectionNumber(display), POLLIN, 0};
    }
    if (socket != InvalidSocket)
        waiting[count++] = pollfd{socket, POLLIN, 0};
    if (watch != InvalidSocket)
        waiting[count++] = pollfd{watch, POLLIN, 0};
    // A connect's end, success or failure, makes its socket writable.
    if (connecting != InvalidSocket)
        waiting[count++] = pollfd{connecting, POLLOUT, 0};
    int ready;
    do {
        ready = poll(waiting, count, timeoutMs);
    } while (ready < 0 && errno == EINTR);
}
