/*
 * Moves with write-through, so success is returned only once the move is on disk.
 */
#include "platform/file_replace.h"

#include <windows.h>

bool replaceFile(const std::string& from, const std::string& to)
{
    return MoveFileExA(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
