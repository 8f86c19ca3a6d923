// rand_s, the C runtime's random numbers from the system's generator.
#define _CRT_RAND_S
#include "platform/file_replace.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The default argument is evaluated at the call, before anything in here can change the thread's
// last error. Callers whose failure did not set that value pass a code themselves.
bool failed(std::string* why, DWORD error = GetLastError())
{
    if (why == nullptr)
        return false;
    char text[256] = "";
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, text, sizeof text, nullptr);
    std::string words(text, length);
    // System messages end in a full stop and a line break, which would split the caller's
    // sentence: "Access is denied." and its line end become "Access is denied". If no message was
    // found, the number is given in its place.
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.'))
        words.pop_back();
    *why = words.empty() ? "system error " + std::to_string(error) : words;
    return false;
}

// Six letters from the system's random numbers.
std::string randomLetters()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string text;
    for (int count = 0; count < 6; ++count) {
        unsigned int number = 0;
        rand_s(&number);
        // The array's size counts its closing null, so one is taken off to leave 62 characters: a
        // number of 63 gives index 1, "b".
        text += letters[number % (sizeof letters - 1)];
    }
    return text;
}

}  // namespace

bool replaceFile(const std::string& from, const std::string& to, std::string* why)
{
    return MoveFileExA(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0 ||
           failed(why);
}

bool placeFile(const std::string& from, const std::string& to, std::string* why)
{
    // Without MOVEFILE_REPLACE_EXISTING the move refuses a name that is taken.
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0 || failed(why);
}

// The file's permissions come from its folder on Windows: `like` and
// `access` have nothing to set.
bool createScratchFile(const std::string& folder, const std::string& stem, const std::string&,
                       NewFileAccess, std::string* scratch, FILE** file, std::string* why)
{
    // Only a name that is already taken is worth another try with new letters; other errors return
    // at once. The limit keeps the loop from running forever.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name =
            (folder.empty() ? std::string() : folder + "\\") + stem + randomLetters();
        // CREATE_NEW fails on any name that exists, a link included.
        HANDLE handle = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS)
                continue;
            return failed(why);
        }
        // Once this succeeds the descriptor owns the handle, so the cleanup below closes one or
        // the other, never both.
        const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
        FILE* stream = descriptor >= 0 ? _fdopen(descriptor, "wb") : nullptr;
        if (stream == nullptr) {
            if (descriptor >= 0)
                _close(descriptor);
            else
                CloseHandle(handle);
            // The file was opened with no sharing, so it can be deleted only after it has been
            // closed.
            DeleteFileA(name.c_str());
            // The C runtime reports its failures through errno, not the last error, so a fixed
            // code is passed.
            return failed(why, ERROR_TOO_MANY_OPEN_FILES);
        }
        *scratch = name;
        *file = stream;
        return true;
    }
    return failed(why, ERROR_FILE_EXISTS);
}

// The two stages report differently: fflush sets errno, while FlushFileBuffers sets the last error
// that failed reads.
bool syncFile(FILE* file, std::string* why)
{
    if (std::fflush(file) != 0) {
        if (why)
            *why = std::strerror(errno);
        return false;
    }
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    return FlushFileBuffers(handle) != 0 || failed(why);
}

// Nothing to do here, since the moves above already ask for MOVEFILE_WRITE_THROUGH.
void syncFolder(const std::string&)
{
}
