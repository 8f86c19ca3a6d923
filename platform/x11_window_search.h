#pragma once
// Finding a top-level window by its title on X11, for the placement of the
// viewer's window and the capture of its picture (platform/ only).
//
// Windows of other clients may vanish while the tree is searched; callers
// search with ignoreXError in force and XSync before restoring their own
// handler, so such errors end nothing.

#include <X11/Xlib.h>

int ignoreXError(Display* display, XErrorEvent* error);

// The first window below parent, depth first, whose _NET_WM_NAME or WM_NAME
// is exactly title; None when there is none. Depth first, since a
// reparenting window manager puts the client window inside a frame of its
// own.
Window findTitledWindow(Display* display, Window parent, const char* title);
