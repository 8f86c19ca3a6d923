// The programs' last words on Windows: started alone in a console of their
// own (as Explorer starts them), the viewer, the client and the hub keep
// their console open after a fatal message until Enter is pressed, and then
// end with the status they had; started in a console that another process
// shares (a shell's), they end at once. Each case starts the real program
// from this test's folder, reads the console's screen and types into it.
// The console windows need a display: CTest runs this on the harness's Xvfb.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr DWORD PatienceMs = 60000;
// How long a program that holds its console must still be there after its
// fatal message: one that does not hold ends within a few milliseconds.
constexpr DWORD HeldMs = 3000;
constexpr const char* Prompt = "Press Enter to close this window.";

std::string testFolder()
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    return folder.substr(0, folder.find_last_of("\\/"));
}

// A port that refuses: bound, never listened on.
struct RefusingPort {
    SOCKET socket = INVALID_SOCKET;
    int port = 0;
};

RefusingPort refusingPort()
{
    RefusingPort held;
    held.socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(held.socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    int length = sizeof address;
    getsockname(held.socket, reinterpret_cast<sockaddr*>(&address), &length);
    held.port = ntohs(address.sin_port);
    return held;
}

// A port another program listens on, so a viewer cannot take it.
RefusingPort takenPort()
{
    RefusingPort held = refusingPort();
    listen(held.socket, 1);
    return held;
}

struct FatalCase {
    const char* program;
    std::string arguments;
    const char* message;  // part of the fatal message the console shows
    DWORD status;
};

std::vector<FatalCase> fatalCases(int refused, int taken)
{
    const std::string port = std::to_string(refused);
    return {
        // Double-clicked with no viewer running: the prompt's connect fails.
        {"plasticarium-remote.exe", "--port " + port + " --connect-timeout 0.5",
         "could not connect", 1},
        {"plasticarium-hub.exe", "--port " + port + " --connect-timeout 0.5",
         "could not reach the viewer", 1},
        // The control port is taken: the viewer's start-up fails.
        {"plasticarium.exe", "--port " + std::to_string(taken), "Bind failed", 1},
        {"plasticarium.exe", "--no-such-option", "--no-such-option", 2},
    };
}

// A program started, its output and errors going to a pipe of ours (the
// console it is in holds only what it writes there itself).
struct Started {
    PROCESS_INFORMATION process = {};
    HANDLE output = nullptr;
};

Started start(const FatalCase& fatal, DWORD flags)
{
    Started started;
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE write = nullptr;
    if (!CreatePipe(&started.output, &write, &inheritable, 0)) {
        ADD_FAILURE() << "no pipe: error " << GetLastError();
        return started;
    }
    SetHandleInformation(started.output, HANDLE_FLAG_INHERIT, 0);
    const std::string program = testFolder() + "\\" + fatal.program;
    std::string line = "\"" + program + "\" " + fatal.arguments;
    std::vector<char> commandLine(line.begin(), line.end());
    commandLine.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write;
    startup.hStdError = write;
    if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr,
                        testFolder().c_str(), &startup, &started.process))
        ADD_FAILURE() << "cannot start " << program << ": error " << GetLastError();
    CloseHandle(write);
    return started;
}

// What the program writes until `wanted` comes, or until it closes its end.
std::string outputOnceItSays(HANDLE output, const char* wanted)
{
    std::string text;
    char buffer[512];
    DWORD got = 0;
    while (text.find(wanted) == std::string::npos &&
           ReadFile(output, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    return text;
}

HANDLE consoleFile(const char* name)
{
    return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

// Everything on the console's screen up to the cursor's line.
std::string screenText()
{
    HANDLE output = consoleFile("CONOUT$");
    if (output == INVALID_HANDLE_VALUE)
        return "";
    CONSOLE_SCREEN_BUFFER_INFO info = {};
    std::string text;
    if (GetConsoleScreenBufferInfo(output, &info)) {
        const DWORD cells = static_cast<DWORD>(info.dwSize.X) * (info.dwCursorPosition.Y + 1);
        text.resize(cells);
        DWORD read = 0;
        ReadConsoleOutputCharacterA(output, &text[0], cells, COORD{0, 0}, &read);
        text.resize(read);
    }
    CloseHandle(output);
    return text;
}

void pressEnter()
{
    HANDLE input = consoleFile("CONIN$");
    INPUT_RECORD keys[2] = {};
    for (int i = 0; i < 2; i++) {
        keys[i].EventType = KEY_EVENT;
        keys[i].Event.KeyEvent.bKeyDown = i == 0;
        keys[i].Event.KeyEvent.wRepeatCount = 1;
        keys[i].Event.KeyEvent.wVirtualKeyCode = VK_RETURN;
        keys[i].Event.KeyEvent.uChar.AsciiChar = '\r';
    }
    DWORD written = 0;
    WriteConsoleInputA(input, keys, 2, &written);
    CloseHandle(input);
}

DWORD statusAfterEnd(const Started& started)
{
    DWORD status = STILL_ACTIVE;
    if (WaitForSingleObject(started.process.hProcess, PatienceMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(started.process.hProcess, &status);
    else
        TerminateProcess(started.process.hProcess, 99);
    CloseHandle(started.process.hThread);
    CloseHandle(started.process.hProcess);
    CloseHandle(started.output);
    return status;
}

class ConsoleHold : public ::testing::Test {
protected:
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
        refused = refusingPort();
        taken = takenPort();
        FreeConsole();
    }
    void TearDown() override
    {
        FreeConsole();
        closesocket(refused.socket);
        closesocket(taken.socket);
        WSACleanup();
    }
    RefusingPort refused;
    RefusingPort taken;
};

// Whether a new console gets a window on the screen. Under wine it does when
// the session's desktop was started with a display; a session started
// without one gives consoles no window, and nothing there would hold.
bool consolesHaveWindows()
{
    if (!AllocConsole())
        return false;
    HWND window = GetConsoleWindow();
    const bool shown = window != nullptr && IsWindowVisible(window);
    FreeConsole();
    return shown;
}

TEST_F(ConsoleHold, AloneInItsConsoleAProgramWaitsForEnterAfterAFatalMessage)
{
    if (!consolesHaveWindows())
        GTEST_SKIP() << "consoles get no window on the screen in this session (a wine "
                        "session whose desktop started without a display)";
    for (const FatalCase& fatal : fatalCases(refused.port, taken.port)) {
        SCOPED_TRACE(std::string(fatal.program) + " " + fatal.arguments);
        Started started = start(fatal, CREATE_NEW_CONSOLE);
        ASSERT_NE(started.process.hProcess, nullptr);
        const std::string said = outputOnceItSays(started.output, fatal.message);
        EXPECT_NE(said.find(fatal.message), std::string::npos) << said;
        // Its message given, it stays: a program that keeps its console
        // has not ended this long after. (Looking at its screen before that
        // would share its console, and a shared console is not held.)
        EXPECT_EQ(WaitForSingleObject(started.process.hProcess, HeldMs),
                  static_cast<DWORD>(WAIT_TIMEOUT));
        ASSERT_TRUE(AttachConsole(started.process.dwProcessId));
        const std::string screen = screenText();
        EXPECT_NE(screen.find(Prompt), std::string::npos) << screen;
        pressEnter();
        FreeConsole();
        EXPECT_EQ(statusAfterEnd(started), fatal.status);
    }
}

TEST_F(ConsoleHold, InASharedConsoleAProgramEndsAtOnce)
{
    ASSERT_TRUE(AllocConsole());
    for (const FatalCase& fatal : fatalCases(refused.port, taken.port)) {
        SCOPED_TRACE(std::string(fatal.program) + " " + fatal.arguments);
        Started started = start(fatal, 0);
        ASSERT_NE(started.process.hProcess, nullptr);
        const std::string said = outputOnceItSays(started.output, fatal.message);
        EXPECT_NE(said.find(fatal.message), std::string::npos) << said;
        // Nobody presses Enter: it ends by itself, with its status.
        ASSERT_EQ(statusAfterEnd(started), fatal.status);
        EXPECT_EQ(screenText().find(Prompt), std::string::npos) << screenText();
    }
}

}  // namespace
