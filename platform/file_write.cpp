#include "platform/file_write.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// As many links as the systems themselves follow before they call it a loop.
constexpr int MostLinks = 40;

std::string folderOf(const std::string& path)
{
    return std::filesystem::path(path).parent_path().string();
}

}  // namespace

bool followLinks(const std::string& path, std::string* target, std::string* why)
{
    std::filesystem::path at = path;
    for (int links = 0; links <= MostLinks; ++links) {
        std::error_code failed;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, failed))) {
            *target = at.string();
            return true;
        }
        const std::filesystem::path next = std::filesystem::read_symlink(at, failed);
        if (failed) {
            *target = at.string();
            return true;
        }
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    *why = path + ": too many links in a row (a loop of links?)";
    return false;
}

bool beginFileWrite(const std::string& path, NewFileAccess access, FileWrite* write,
                    std::string* why)
{
    *write = FileWrite();
    std::string target;
    if (!followLinks(path, &target, why))
        return false;
    const std::string name = std::filesystem::path(target).filename().string();
    std::string scratch;
    FILE* file = nullptr;
    std::string failure;
    if (!createScratchFile(folderOf(target), "." + name + ".", target, access, &scratch, &file,
                           &failure)) {
        *why = "cannot write " + path + ": " + failure;
        return false;
    }
    write->file = file;
    write->target = target;
    write->scratch = scratch;
    return true;
}

bool finishFileWrite(FileWrite* write, std::string* why)
{
    if (write->file == nullptr) {
        *why = "cannot write " + write->target + ": it was not begun";
        return false;
    }
    std::string failure;
    // A write that failed earlier leaves the stream's error set; the sync
    // finds what the buffer still held (a full disk shows here).
    bool good = !std::ferror(write->file);
    if (!good)
        failure = std::strerror(errno ? errno : EIO);
    if (good)
        good = syncFile(write->file, &failure);
    if (std::fclose(write->file) != 0 && good) {
        failure = std::strerror(errno);
        good = false;
    }
    write->file = nullptr;
    if (good)
        good = replaceFile(write->scratch, write->target, &failure);
    if (!good) {
        std::remove(write->scratch.c_str());
        std::error_code ignored;
        *why = "could not write all of " + write->target + ": " + failure +
               (std::filesystem::exists(write->target, ignored) ? " (the file is as it was)"
                                                                : " (no file was made)");
        return false;
    }
    syncFolder(folderOf(write->target));
    return true;
}

void abandonFileWrite(FileWrite* write)
{
    if (write->file != nullptr) {
        std::fclose(write->file);
        write->file = nullptr;
    }
    if (!write->scratch.empty())
        std::remove(write->scratch.c_str());
}

bool writeWholeFile(const std::string& path, const std::string& bytes, NewFileAccess access,
                    std::string* why)
{
    FileWrite write;
    if (!beginFileWrite(path, access, &write, why))
        return false;
    std::fwrite(bytes.data(), 1, bytes.size(), write.file);
    return finishFileWrite(&write, why);
}
