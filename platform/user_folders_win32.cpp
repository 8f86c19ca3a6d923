// The user's folders on Windows: the shell's known folders.
#include "platform/user_folders.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

std::string userPicturesFolder()
{
    PWSTR wide = nullptr;
    std::string folder;
    if (SHGetKnownFolderPath(FOLDERID_Pictures, 0, nullptr, &wide) == S_OK) {
        const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
        if (length > 1) {
            folder.resize(static_cast<size_t>(length - 1));
            WideCharToMultiByte(CP_UTF8, 0, wide, -1, &folder[0], length, nullptr, nullptr);
        }
    }
    CoTaskMemFree(wide);
    return folder;
}
