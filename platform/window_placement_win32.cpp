// Window placement on Windows: the toolkit's window, found by its title, goes
// to the top-left corner at its size and above every window not topmost.
#include "platform/window_placement.h"

#include <vector>

#include <windows.h>

void makeWindowTopmost(const char* title)
{
    // The lookup takes the title in 16-bit wide characters.
    const int length = MultiByteToWideChar(CP_UTF8, 0, title, -1, nullptr, 0);
    std::vector<wchar_t> wide(length > 0 ? static_cast<size_t>(length) : 1, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, title, -1, wide.data(), length);
    HWND window = FindWindowW(nullptr, wide.data());
    // No window found (NULL) leaves the call without effect; neither result
    // is looked at.
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOOWNERZORDER);
}
