#include "platform/win32_window_search.h"

#include <vector>

HWND findTitledWindow(const char* title)
{
    // The lookup takes the title in 16-bit wide characters.
    const int length = MultiByteToWideChar(CP_UTF8, 0, title, -1, nullptr, 0);
    std::vector<wchar_t> wide(length > 0 ? static_cast<size_t>(length) : 1, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, title, -1, wide.data(), length);
    return FindWindowW(nullptr, wide.data());
}
