// Starting a program beside us on Windows: CreateProcess in the program's
// folder, in a process group of its own (a Ctrl+C meant for a console of
// ours leaves it running), with a console that has no window
// (CREATE_NO_WINDOW: nothing on the screen to close under it, and its lone
// console's wait for Enter stays away), its output going where ours goes or
// into its log. A Windows process outlives its parent without more ado.
#include "platform/process_launch.h"

#include <windows.h>

#include <vector>

namespace {

std::string systemText(DWORD code)
{
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string said = length && text ? std::string(text, length) : "error";
    LocalFree(text);
    while (!said.empty() &&
           (said.back() == '\n' || said.back() == '\r' || said.back() == ' ' || said.back() == '.'))
        said.pop_back();
    return said + " (" + std::to_string(code) + ")";
}

// One argument as the C runtime's parser (CommandLineToArgvW's rules) reads
// it back: quoted when it holds a space, a tab or a quote or is empty, its
// quotes escaped, and the backslashes before a quote or the closing quote
// doubled.
std::string quoted(const std::string& argument)
{
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos)
        return argument;
    std::string text = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            backslashes++;
            continue;
        }
        if (c == '"')
            text.append(backslashes * 2 + 1, '\\');
        else
            text.append(backslashes, '\\');
        backslashes = 0;
        text += c;
    }
    text.append(backslashes * 2, '\\');
    return text + "\"";
}

// Our standard handles, each once, made inheritable: the only handles the
// child gets (the panel's sockets stay ours).
std::vector<HANDLE> standardHandles()
{
    std::vector<HANDLE> handles;
    for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        HANDLE handle = GetStdHandle(which);
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
            continue;
        bool seen = false;
        for (HANDLE kept : handles)
            seen = seen || kept == handle;
        if (!seen && SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
            handles.push_back(handle);
    }
    return handles;
}

// The log, opened for appending and inheritable; null when it cannot be.
HANDLE openLog(const std::string& path)
{
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    const HANDLE log = CreateFileA(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   &inheritable, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return log == INVALID_HANDLE_VALUE ? nullptr : log;
}

}  // namespace

bool launchProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& folder, const std::string& logFile, std::string* why)
{
    // CreateProcess takes the program's name as it stands, extension and all.
    std::string path = program;
    const size_t name = path.find_last_of("\\/");
    if (path.find('.', name == std::string::npos ? 0 : name) == std::string::npos)
        path += ".exe";
    std::string line = quoted(path);
    for (const std::string& argument : arguments)
        line += " " + quoted(argument);
    std::vector<char> commandLine(line.begin(), line.end());
    commandLine.push_back('\0');

    HANDLE log = nullptr;
    if (!logFile.empty()) {
        log = openLog(logFile);
        if (log == nullptr) {
            *why = logFile + ": " + systemText(GetLastError());
            return false;
        }
    }
    STARTUPINFOEXA startup = {};
    startup.StartupInfo.cb = sizeof startup;
    DWORD flags = CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW;
    BOOL inherit = FALSE;
    std::vector<HANDLE> handles = log ? std::vector<HANDLE>{log} : standardHandles();
    std::vector<unsigned char> attributes;
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    if (!handles.empty() && size > 0) {
        attributes.resize(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
        if (InitializeProcThreadAttributeList(list, 1, 0, &size) &&
            UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                      handles.size() * sizeof(HANDLE), nullptr, nullptr)) {
            startup.lpAttributeList = list;
            startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
            startup.StartupInfo.hStdInput = log ? nullptr : GetStdHandle(STD_INPUT_HANDLE);
            startup.StartupInfo.hStdOutput = log ? log : GetStdHandle(STD_OUTPUT_HANDLE);
            startup.StartupInfo.hStdError = log ? log : GetStdHandle(STD_ERROR_HANDLE);
            flags |= EXTENDED_STARTUPINFO_PRESENT;
            inherit = TRUE;
        }
    }
    // Without the list the child inherits nothing and writes to our console,
    // if we have one.
    PROCESS_INFORMATION started = {};
    const BOOL ok = CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, inherit,
                                   flags, nullptr, folder.c_str(), &startup.StartupInfo, &started);
    const DWORD error = ok ? 0 : GetLastError();
    if (startup.lpAttributeList)
        DeleteProcThreadAttributeList(startup.lpAttributeList);
    if (log)
        CloseHandle(log);
    if (!ok) {
        *why = path + ": " + systemText(error);
        return false;
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return true;
}
