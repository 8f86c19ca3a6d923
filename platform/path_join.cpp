#include "platform/path_join.h"

#include <filesystem>

std::string joinPath(const std::string& folder, const std::string& name)
{
    const char separator = static_cast<char>(std::filesystem::path::preferred_separator);
    if (folder.empty())
        return name;
    // Either separator ends a Windows folder; only '/' a POSIX one.
    const char last = folder.back();
    if (last == '/' || last == separator)
        return folder + name;
    return folder + separator + name;
}
