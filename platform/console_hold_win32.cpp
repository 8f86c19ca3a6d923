// The console's wait for Enter on Windows: the console's own input and
// output (CONIN$, CONOUT$), whatever stdin and stdout were redirected to.
#include "platform/console_hold.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

// A Ctrl+C or Ctrl+Break ends the wait (the read returns) instead of the
// process, so the exit status stays the program's.
BOOL WINAPI endWaitOnly(DWORD event)
{
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

}  // namespace

void holdConsoleForReading()
{
    std::fflush(stdout);
    std::fflush(stderr);
    // Two places: one for us, one to tell whether anyone else is there. A
    // console without a window on the screen is no window that closes: wine
    // gives a program started from a Linux terminal a hidden one, alone.
    DWORD processes[2];
    HWND window = GetConsoleWindow();
    if (GetConsoleProcessList(processes, 2) != 1 || window == nullptr || !IsWindowVisible(window))
        return;
    HANDLE input =
        CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE output =
        CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (input != INVALID_HANDLE_VALUE && output != INVALID_HANDLE_VALUE) {
        SetConsoleCtrlHandler(endWaitOnly, TRUE);
        SetConsoleMode(input, ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
        // Keys pressed while the program ran are not the answer.
        FlushConsoleInputBuffer(input);
        const char prompt[] = "\r\nPress Enter to close this window.";
        DWORD written = 0;
        WriteConsoleA(output, prompt, static_cast<DWORD>(sizeof prompt - 1), &written, nullptr);
        char line[256];
        DWORD got = 0;
        while (ReadConsoleA(input, line, sizeof line, &got, nullptr) && got > 0) {
            if (std::memchr(line, '\n', got) || std::memchr(line, '\r', got))
                break;
        }
    }
    if (input != INVALID_HANDLE_VALUE)
        CloseHandle(input);
    if (output != INVALID_HANDLE_VALUE)
        CloseHandle(output);
}
