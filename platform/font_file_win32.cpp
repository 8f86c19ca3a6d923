// The DejaVu Sans the package ships beside the programs, or a font of the
// Windows fonts folder that has the arrows the panel's key help uses.
#include "platform/font_file.h"

#include <windows.h>

#include <io.h>

#include "platform/executable_folder.h"

namespace {

bool readable(const std::string& path)
{
    return !path.empty() && _access(path.c_str(), 4) == 0;
}

}  // namespace

std::string uiFontFile()
{
    const std::string folder = executableFolder();
    if (!folder.empty() && readable(folder + "\\DejaVuSans.ttf"))
        return folder + "\\DejaVuSans.ttf";
    char windows[MAX_PATH];
    const UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return "";
    for (const char* name : {"segoeui.ttf", "arial.ttf", "tahoma.ttf"}) {
        const std::string path = std::string(windows) + "\\Fonts\\" + name;
        if (readable(path))
            return path;
    }
    return "";
}
