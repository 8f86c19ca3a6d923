// Window placement on X11: find the toolkit's window by its title on the
// toolkit's own display connection, move it to the top-left corner and ask
// the window manager (EWMH) to keep it above other windows.
#include "platform/window_placement.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>

namespace {
// Action codes of the _NET_WM_STATE client message.
constexpr long NetWmStateAdd = 1;
// Source indication: a normal application.
constexpr long SourceApplication = 1;

// Windows of other clients may vanish while the tree is searched; such
// errors must not end the program, since the placement is only a courtesy.
int ignoreXError(Display* /*display*/, XErrorEvent* /*error*/)
{
    return 0;
}

bool propertyEquals(Display* display, Window window, Atom property, Atom type, const char* text)
{
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long itemCount = 0;
    unsigned long bytesAfter = 0;
    unsigned char* data = nullptr;
    const size_t textLength = std::strlen(text);
    // Ask for one byte more than the title, so a longer name cannot match.
    const long longLength = static_cast<long>(textLength / 4 + 1);
    if (XGetWindowProperty(display, window, property, 0, longLength, False, type, &actualType,
                           &actualFormat, &itemCount, &bytesAfter, &data) != Success) {
        return false;
    }
    const bool equal = data != nullptr && actualType == type && actualFormat == 8 &&
                       bytesAfter == 0 && itemCount == textLength &&
                       std::memcmp(data, text, textLength) == 0;
    if (data != nullptr) {
        XFree(data);
    }
    return equal;
}

bool titleMatches(Display* display, Window window, const char* title)
{
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8String = XInternAtom(display, "UTF8_STRING", False);
    return propertyEquals(display, window, netWmName, utf8String, title) ||
           propertyEquals(display, window, XA_WM_NAME, XA_STRING, title);
}

// Depth first, since a reparenting window manager puts the client window
// inside a frame of its own.
Window findTitledWindow(Display* display, Window parent, const char* title)
{
    Window root = None;
    Window parentOfParent = None;
    Window* children = nullptr;
    unsigned int childCount = 0;
    if (XQueryTree(display, parent, &root, &parentOfParent, &children, &childCount) == 0) {
        return None;
    }
    Window found = None;
    for (unsigned int i = 0; i < childCount && found == None; ++i) {
        if (titleMatches(display, children[i], title)) {
            found = children[i];
        } else {
            found = findTitledWindow(display, children[i], title);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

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
