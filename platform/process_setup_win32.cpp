#include "platform/process_setup.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>

void prepareProcess()
{
    // The C runtime here has no line buffering (it takes _IOLBF as full
    // buffering), so the console goes unbuffered.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // A DISPLAY inherited from an X session (under wine) would make the
    // toolkit ask Windows for a display of that name and warn on stderr when
    // there is none; Windows programs have no use for it.
    _putenv("DISPLAY=");
}

void setEnvironmentVariable(const char* name, const std::string& value)
{
    _putenv_s(name, value.c_str());
}

bool hasStandardOutput()
{
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    return output != nullptr && output != INVALID_HANDLE_VALUE &&
           GetFileType(output) != FILE_TYPE_UNKNOWN;
}

void showWithoutOutput(const char* title, const std::string& text)
{
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        const HANDLE console = CreateFileA("CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, 0, nullptr);
        if (console != INVALID_HANDLE_VALUE) {
            // The prompt printed itself before this text: a line of its own.
            std::string lines = "\r\n";
            for (char c : text)
                lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
            DWORD written = 0;
            WriteConsoleA(console, lines.data(), static_cast<DWORD>(lines.size()), &written,
                          nullptr);
            CloseHandle(console);
            FreeConsole();
            return;
        }
        FreeConsole();
    }
    MessageBoxA(nullptr, text.c_str(), title, MB_OK | MB_ICONINFORMATION);
}

void makeOutputBinary()
{
    _setmode(_fileno(stdout), _O_BINARY);
}
