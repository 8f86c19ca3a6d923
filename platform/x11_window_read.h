#pragma once
// Reading the pixels of a window on X11, for the capture of the viewer's
// picture on a connection of its own or on a watch's (platform/ only).
// Callers read with ignoreXError in force (x11_window_search.h), so a
// window that vanishes meanwhile ends nothing.

#include <X11/Xlib.h>

#include <string>

#include "platform/window_capture.h"

// The window's inside into *picture. False, with the reason naming `title`
// (gone, not shown, not wholly on the screen), otherwise.
bool readX11Window(Display* display, Window window, const char* title, RgbPicture* picture,
                   std::string* why);
