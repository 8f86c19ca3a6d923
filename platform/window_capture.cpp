// Window capture on X11: XGetImage of the titled window, each pixel split
// by the visual's colour masks, so any depth and byte order reads.
#include "platform/window_capture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/x11_window_search.h"

namespace {

// The 8-bit value of one channel of a pixel, from its mask.
unsigned char channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (((mask >> shift) & 1UL) == 0) {
        ++shift;
    }
    const unsigned long top = mask >> shift;
    const unsigned long value = (pixel & mask) >> shift;
    return static_cast<unsigned char>(value * 255UL / top);
}

bool readWindow(Display* display, const char* title, RgbPicture* picture, std::string* why)
{
    const Window window = findTitledWindow(display, DefaultRootWindow(display), title);
    if (window == None) {
        *why = std::string("no window titled \"") + title + "\" is open";
        return false;
    }
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        *why = std::string("the window \"") + title + "\" has gone";
        return false;
    }
    if (attributes.map_state != IsViewable) {
        *why = std::string("the window \"") + title + "\" is not shown";
        return false;
    }
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        *why = std::string("the window \"") + title + "\" is not wholly on the screen";
        return false;
    }
    picture->width = attributes.width;
    picture->height = attributes.height;
    picture->rgb.assign(static_cast<size_t>(picture->width) * picture->height * 3, 0);
    unsigned char* out = picture->rgb.data();
    for (int y = 0; y < picture->height; ++y) {
        for (int x = 0; x < picture->width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            *out++ = channel(pixel, image->red_mask);
            *out++ = channel(pixel, image->green_mask);
            *out++ = channel(pixel, image->blue_mask);
        }
    }
    XDestroyImage(image);
    return true;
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
