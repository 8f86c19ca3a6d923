// Window placement on Windows: the toolkit's window, found by its title, goes
// to the top-left corner at its size and above every window not topmost.
#include "platform/window_placement.h"

#include "platform/win32_window_search.h"

void makeWindowTopmost(const char* title)
{
    // No window found (NULL) leaves the call without effect; neither result
    // is looked at.
    SetWindowPos(findTitledWindow(title), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOOWNERZORDER);
}
