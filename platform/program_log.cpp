#include "platform/program_log.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/path_join.h"
#include "platform/user_folders.h"

std::string logFolder()
{
    const std::string state = userStateHome();
    if (state.empty())
        return "";
    return joinPath(joinPath(state, "plasticarium"), "logs");
}

std::string prepareLog(const char* name, std::string* why)
{
    const std::string folder = logFolder();
    if (folder.empty()) {
        *why = "the system names no folder for logs";
        return "";
    }
    std::error_code failed;
    std::filesystem::create_directories(folder, failed);
    if (failed) {
        *why = folder + ": " + failed.message();
        return "";
    }
    const std::string path = joinPath(folder, std::string(name) + ".log");
    const auto size = std::filesystem::file_size(path, failed);
    if (!failed && size > LogKeepBytes) {
        // A log still open in another program stays where it is: it is
        // appended to a little longer.
        std::filesystem::rename(path, joinPath(folder, std::string(name) + ".old.log"), failed);
    }
    // Each run's lines under a line that says when it began.
    if (std::FILE* log = std::fopen(path.c_str(), "a")) {
        char stamp[32] = "";
        const std::time_t now = std::time(nullptr);
        if (const std::tm* local = std::localtime(&now))
            std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", local);
        std::fprintf(log, "---- %s %s\n", name, stamp);
        std::fclose(log);
    }
    return path;
}

std::FILE* openLog(const char* name, std::string* path, std::string* why)
{
    *path = prepareLog(name, why);
    if (path->empty())
        return nullptr;
    std::FILE* log = std::fopen(path->c_str(), "a");
    if (!log) {
        *why = *path + ": cannot be opened for writing";
        return nullptr;
    }
    // Each line in the log as soon as it is written, whatever ends the run.
    std::setvbuf(log, nullptr, _IONBF, 0);
    return log;
}
