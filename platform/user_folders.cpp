// The user's folders on Linux, from xdg-user-dirs, whose configuration only
// its own tool reads in full (quoting, $HOME, the default when unset).
#include "platform/user_folders.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

}  // namespace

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
    // With no pictures folder set up, the tool names the home folder; a
    // desktop that turned the folder off names it as "$HOME/".
    const char* home = std::getenv("HOME");
    if (home && *home && withoutTrailingSlashes(folder) == withoutTrailingSlashes(home))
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

std::string userStateHome()
{
    const char* stateHome = std::getenv("XDG_STATE_HOME");
    // XDG's rule: a relative path is no setting.
    if (stateHome && stateHome[0] == '/')
        return stateHome;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.local/state";
    return "";
}
