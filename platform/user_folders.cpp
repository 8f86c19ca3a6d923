// The user's folders on Linux, from xdg-user-dirs, whose configuration only
// its own tool reads in full (quoting, $HOME, the default when unset).
#include "platform/user_folders.h"

#include <cstdio>
#include <cstdlib>

std::string userPicturesFolder()
{
    FILE* tool = popen("xdg-user-dir PICTURES 2>/dev/null", "r");
    if (!tool)
        return "";
    std::string folder;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, tool))
        folder += buffer;
    pclose(tool);
    while (!folder.empty() && (folder.back() == '\n' || folder.back() == '\r'))
        folder.pop_back();
    // With no pictures folder set up, the tool names the home folder.
    const char* home = std::getenv("HOME");
    if (home && folder == home)
        return "";
    return folder;
}

std::string userRuntimeFolder()
{
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    return folder ? folder : "";
}

std::string userDataHome()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    return dataHome ? dataHome : "";
}
