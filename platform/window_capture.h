#pragma once
// The picture a top-level window shows, read back from the window system:
// the window is found by its exact title (the viewer's is "Plasticarium"),
// and its inside, without the window manager's frame, comes back as RGB.
//
// X11 reads the window on a display connection of its own, opened on
// DISPLAY, so the caller's toolkit and its event queue are left alone;
// Windows reads the window's client area through GDI.
//
// Limitations:
// - Without a compositing manager the system keeps no picture of what is
//   hidden: a part of the window under another window comes back as what
//   covers it, and a window not wholly on the screen cannot be read on X11.
// - Of several windows with the title, the first found is read.

#include <string>
#include <vector>

struct RgbPicture {
    int width = 0;
    int height = 0;
    // Three bytes a pixel (red, green, blue), rows from the top, no padding.
    std::vector<unsigned char> rgb;
};

// Reads the window titled `title` into *picture. False, with the reason in
// *why (no such window, not shown, off the screen, no display), otherwise.
bool captureWindow(const char* title, RgbPicture* picture, std::string* why);
