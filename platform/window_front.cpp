// The window to the front on X11: a window manager is asked through EWMH's
// _NET_ACTIVE_WINDOW, which also brings it back from its minimized state; a
// manager without EWMH gets the window mapped and raised.
#include "platform/window_front.h"

#include <X11/Xlib.h>

#include "platform/x11_window_search.h"

bool bringWindowToFront(const char* title)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const auto previous = XSetErrorHandler(ignoreXError);
    const Window root = DefaultRootWindow(display);
    const Window window = findTitledWindow(display, root, title);
    if (window != None) {
        XEvent activate{};
        activate.xclient.type = ClientMessage;
        activate.xclient.window = window;
        activate.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        activate.xclient.format = 32;
        // From a pager, as the user's own choice: managers that keep
        // programs from taking the focus honour it.
        activate.xclient.data.l[0] = 2;
        activate.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &activate);
        XMapRaised(display, window);
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return window != None;
}
