#include "platform/executable_folder.h"

#include <windows.h>

#include <vector>

namespace {

// The wide path in the ANSI code page that fopen takes, or "" when a
// character has no place in it.
std::string inAnsiCodePage(const wchar_t* wide)
{
    BOOL lossy = FALSE;
    const int size =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, nullptr, 0, nullptr, &lossy);
    if (size <= 1 || lossy) {
        return "";
    }
    std::string text(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, &text[0], size, nullptr, &lossy);
    text.resize(static_cast<size_t>(size) - 1);
    return lossy ? "" : text;
}

}  // namespace

std::string executableFolder()
{
    // Long paths may exceed MAX_PATH: grow until the name fits.
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return "";
        }
        if (length < path.size()) {
            break;
        }
        if (path.size() > 32768) {
            return "";
        }
        path.resize(path.size() * 2);
    }
    std::wstring folder(path.data());
    const size_t separator = folder.find_last_of(L"\\/");
    if (separator == std::wstring::npos) {
        return "";
    }
    folder.resize(separator);
    std::string text = inAnsiCodePage(folder.c_str());
    if (text.empty()) {
        // A folder named outside the code page still has a short 8.3 name
        // in plain ASCII, where the volume keeps them.
        const DWORD size = GetShortPathNameW(folder.c_str(), nullptr, 0);
        if (size == 0) {
            return "";
        }
        std::vector<wchar_t> shortName(size);
        if (GetShortPathNameW(folder.c_str(), shortName.data(), size) == 0) {
            return "";
        }
        text = inAnsiCodePage(shortName.data());
    }
    return text;
}
