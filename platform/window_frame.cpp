// The frame of a window on X11: the window's inside translated to the root,
// widened by the window manager's _NET_FRAME_EXTENTS.
#include "platform/window_frame.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform/x11_window_search.h"

namespace {

// left, right, top, bottom, as the manager announces them; zero without.
void frameExtents(Display* display, Window window, long extents[4])
{
    // Stays zero unless the property passes every check below, and the frame is then just the
    // window's inside.
    extents[0] = extents[1] = extents[2] = extents[3] = 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    // Reads up to four 32-bit items. The type, format and count are checked because any client can
    // set a property to anything.
    if (XGetWindowProperty(display, window, property, 0, 4, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && type == XA_CARDINAL && format == 32 && count == 4) {
        // Xlib hands out format 32 items as an array of long, even where a long has 64 bits, so
        // reading them as int would mix up the values.
        const long* values = reinterpret_cast<const long*>(data);
        for (int side = 0; side < 4; ++side) {
            extents[side] = values[side];
        }
    }
    // Data can come back even when the checks refuse it, so it is freed apart from them.
    if (data != nullptr) {
        XFree(data);
    }
}

bool readFrame(Display* display, const char* title, WindowFrame* frame, std::string* why)
{
    const Window root = DefaultRootWindow(display);
    const Window window = findTitledWindow(display, root, title);
    XWindowAttributes attributes;
    // The window may close between the search and this request, and that counts as not found.
    if (window == None || XGetWindowAttributes(display, window, &attributes) == 0) {
        *why = std::string("no window titled \"") + title + "\" is open";
        return false;
    }
    int x = 0;
    int y = 0;
    Window child = None;
    // Turns the inside's top left corner into root coordinates, since a window's own position is
    // relative to its parent, often the manager's frame.
    if (!XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child)) {
        *why = std::string("the window \"") + title + "\" is on another screen";
        return false;
    }
    long extents[4];
    frameExtents(display, window, extents);
    // An inside of 600x360 at (100, 80) with extents 4, 4, 24, 4 gives left 96, right 704, top 56
    // and bottom 444.
    frame->left = x - static_cast<int>(extents[0]);
    frame->right = x + attributes.width + static_cast<int>(extents[1]);
    frame->top = y - static_cast<int>(extents[2]);
    frame->bottom = y + attributes.height + static_cast<int>(extents[3]);
    return true;
}

}  // namespace

bool findWindowFrame(const char* title, WindowFrame* frame, std::string* why)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        *why = std::string("cannot open the display ") + XDisplayName(nullptr);
        return false;
    }
    // Keeps a window that vanishes during the reading from ending the program through Xlib's
    // default handler. XSync comes before the handler is put back, so late errors are ignored too.
    XErrorHandler previousHandler = XSetErrorHandler(ignoreXError);
    const bool found = readFrame(display, title, frame, why);
    XSync(display, False);
    XSetErrorHandler(previousHandler);
    XCloseDisplay(display);
    return found;
}
