// Reading a window's pixels on X11: XGetImage, each pixel split by the
// visual's colour masks, so any depth and byte order reads.
#include "platform/x11_window_read.h"

#include <X11/Xutil.h>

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

}  // namespace

bool readX11Window(Display* display, Window window, const char* title, RgbPicture* picture,
                   std::string* why)
{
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
    // The layout of every 24-bit TrueColor screen here, read byte by byte;
    // any other goes through XGetPixel and the masks.
    if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
        image->red_mask == 0xff0000 && image->green_mask == 0xff00 && image->blue_mask == 0xff) {
        for (int y = 0; y < picture->height; ++y) {
            const unsigned char* in =
                reinterpret_cast<const unsigned char*>(image->data) +
                static_cast<size_t>(y) * static_cast<size_t>(image->bytes_per_line);
            for (int x = 0; x < picture->width; ++x, in += 4) {
                *out++ = in[2];
                *out++ = in[1];
                *out++ = in[0];
            }
        }
        XDestroyImage(image);
        return true;
    }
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
