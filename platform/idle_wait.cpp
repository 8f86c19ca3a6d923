// The idle wait on X11: poll() on the toolkit's X connection (the one of the
// current GLX context) and the control socket.
#include "platform/idle_wait.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <cerrno>
#include <poll.h>

bool waitForWindowOrSocket(SocketHandle socket)
{
    pollfd waiting[2];
    nfds_t count = 0;
    Display* display = glXGetCurrentDisplay();
    if (display) {
        // Xlib may already hold events it read along with a reply, which
        // poll cannot see; XPending also flushes the requests of the last
        // frame, so the server shows it before we sleep.
        if (XPending(display) > 0) {
            return false;
        }
        waiting[count++] = pollfd{ConnectionNumber(display), POLLIN, 0};
    }
    int socketAt = -1;
    if (socket != InvalidSocket) {
        socketAt = static_cast<int>(count);
        waiting[count++] = pollfd{socket, POLLIN, 0};
    }
    if (count == 0) {
        // Nothing could ever wake us.
        return false;
    }
    int ready = 0;
    do {
        ready = poll(waiting, count, -1);
    } while (ready < 0 && errno == EINTR);
    // POLLIN, or POLLHUP / POLLERR on a link that has ended or failed.
    return ready > 0 && socketAt >= 0 && waiting[socketAt].revents != 0;
}
