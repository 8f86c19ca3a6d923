// The user's folders on Windows: the shell's known folders.
#include "platform/user_folders.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace {

// Converts the shell's wide path to UTF-8 in two calls, one to measure and one to write. A failure
// of the lookup or the measuring gives "".
std::string knownFolder(REFKNOWNFOLDERID which)
{
    PWSTR wide = nullptr;
    std::string folder;
    if (SHGetKnownFolderPath(which, 0, nullptr, &wide) == S_OK) {
        const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
        if (length > 1) {
            // The measured length includes the ending zero: "C:\Pics" measures 8 and the string
            // gets 7.
            folder.resize(static_cast<size_t>(length - 1));
            WideCharToMultiByte(CP_UTF8, 0, wide, -1, &folder[0], length, nullptr, nullptr);
        }
    }
    // Needed after a failed lookup too; a null pointer is accepted.
    CoTaskMemFree(wide);
    return folder;
}

}  // namespace

std::string userPicturesFolder()
{
    return knownFolder(FOLDERID_Pictures);
}

std::string userRuntimeFolder()
{
    return knownFolder(FOLDERID_LocalAppData);
}

std::string userDataHome()
{
    return knownFolder(FOLDERID_RoamingAppData);
}

std::string userStateHome()
{
    return knownFolder(FOLDERID_LocalAppData);
}
