#include "platform/executable_folder.h"

#include <climits>
#include <unistd.h>

std::string executableFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    // A full buffer may be a cut path.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path) {
        return "";
    }
    const std::string text(path, static_cast<size_t>(length));
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos) {
        return "";
    }
    // The root's own files: "/" rather than "".
    return slash == 0 ? "/" : text.substr(0, slash);
}
