#pragma once
// Finding a top-level window by its title on Windows, for the placement of
// the viewer's window and the capture of its picture (platform/ only).

#include <windows.h>

// The top-level window whose title is exactly title (UTF-8); NULL when
// there is none.
HWND findTitledWindow(const char* title);
