#include "platform/window_front.h"

#include <windows.h>

#include "platform/win32_window_search.h"

bool bringWindowToFront(const char* title)
{
    const HWND window = findTitledWindow(title);
    if (!window)
        return false;
    if (IsIconic(window))
        ShowWindow(window, SW_RESTORE);
    // A program the user just started may give the foreground away.
    SetForegroundWindow(window);
    return true;
}
