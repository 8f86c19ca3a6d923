// Window capture on X11: the titled window found and read on a display
// connection of its own.
#include "platform/window_capture.h"

#include <X11/Xlib.h>

#include "platform/x11_window_read.h"
#include "platform/x11_window_search.h"

namespace {

bool readWindow(Display* display, const char* title, RgbPicture* picture, std::string* why)
{
    const Window window = findTitledWindow(display, DefaultRootWindow(display), title);
    if (window == None) {
        *why = std::string("no window titled \"") + title + "\" is open";
        return false;
    }
    return readX11Window(display, window, title, picture, why);
}

}  // namespace

bool captureWindow(const char* title, RgbPicture* picture, std::string* why)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        *why = std::string("cannot open the display ") + XDisplayName(nullptr);
        return false;
    }
    // A window that vanishes, or cannot be read, while it is looked at is a
    // failure to report, not a reason to end the program.
    XErrorHandler previousHandler = XSetErrorHandler(ignoreXError);
    const bool read = readWindow(display, title, picture, why);
    XSync(display, False);
    XSetErrorHandler(previousHandler);
    XCloseDisplay(display);
    if (!read) {
        *picture = RgbPicture();
    }
    return read;
}
