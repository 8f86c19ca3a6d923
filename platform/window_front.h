#pragma once
// Bringing a window that is already open to the front, found by its exact
// title: a second launch shows the session's panel this way instead of
// opening another panel over it.
//
// Issues:
// - Of several windows with the title, the first found comes forward.
// - The window system may keep the focus where the user has it (Windows
//   then flashes the window's taskbar button); the window is raised and
//   restored from its minimized state all the same.

// Raises the top-level window titled `title`, restores it when minimized
// and asks for the input focus for it. False when there is no such window
// (or, on X11, no display to look on).
bool bringWindowToFront(const char* title);
