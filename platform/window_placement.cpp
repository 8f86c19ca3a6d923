// Window placement on X11: find the toolkit's window by its title on the
// toolkit's own display connection, move it to the top-left corner and ask
// the window manager (EWMH) to keep it above other windows.
#include "platform/window_placement.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstring>

#include "platform/x11_window_search.h"

namespace {
// Action codes of the _NET_WM_STATE client message.
constexpr long NetWmStateAdd = 1;
// Source indication: a normal application.
constexpr long SourceApplication = 1;

// Once a window is mapped its _NET_WM_STATE belongs to the window manager:
// only a request to it may change that, and without a manager (or under one
// that has no keep-above) nothing claims a state that nobody applied. The
// request follows the toolkit's map request on the same connection, so the
// manager has taken the window by the time it reads it.
void requestAbove(Display* display, Window root, Window window)
{
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = NetWmStateAdd;
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_ABOVE", False));
    event.xclient.data.l[2] = 0;
    event.xclient.data.l[3] = SourceApplication;
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}
}  // namespace

void makeWindowTopmost(const char* title)
{
    // The connection of the current context is the toolkit's, which opened
    // the display that its command line (-display) or DISPLAY named.
    Display* display = glXGetCurrentDisplay();
    if (display == nullptr) {
        return;
    }
    XErrorHandler previousHandler = XSetErrorHandler(ignoreXError);
    const Window root = DefaultRootWindow(display);
    const Window window = findTitledWindow(display, root, title);
    if (window != None) {
        XMoveWindow(display, window, 0, 0);
        requestAbove(display, root, window);
    }
    // Every error of these requests arrives before the old handler returns;
    // events meanwhile stay queued for the toolkit.
    XSync(display, False);
    XSetErrorHandler(previousHandler);
}
