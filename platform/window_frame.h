#pragma once
// Where a top-level window stands on the screen, frame included, for a
// program that places its own window beside it (the panel beside the
// viewer). The window is found by its exact title.
//
// X11 reads the window's place on a display connection of its own, opened
// on DISPLAY, and adds the frame the window manager announces
// (_NET_FRAME_EXTENTS); Windows reads the window's rectangle, which holds
// its frame.
//
// Issues: a window manager that announces no frame extents gives the inside
// only, so a neighbour may overlap a frame of a few pixels.

#include <string>

struct WindowFrame {
    int left = 0;
    int top = 0;
    // One past the last column and row of the frame.
    int right = 0;
    int bottom = 0;
};

// False, with the reason, when no window has the title or the display
// cannot be reached.
bool findWindowFrame(const char* title, WindowFrame* frame, std::string* why);
