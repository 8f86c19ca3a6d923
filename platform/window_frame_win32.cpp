// The frame of a window on Windows: its window rectangle, frame included.
#include "platform/window_frame.h"

#include "platform/win32_window_search.h"

bool findWindowFrame(const char* title, WindowFrame* frame, std::string* why)
{
    HWND window = findTitledWindow(title);
    RECT area = {};
    if (window == nullptr || !GetWindowRect(window, &area)) {
        *why = std::string("no window titled \"") + title + "\" is open";
        return false;
    }
    frame->left = area.left;
    frame->top = area.top;
    frame->right = area.right;
    frame->bottom = area.bottom;
    return true;
}
