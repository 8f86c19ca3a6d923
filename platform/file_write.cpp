/*
 * Writes files whole by filling a scratch file in the target's folder and moving it into place at
 * the end. A begin function fills in the FileWrite, the caller writes to its stream, and the
 * matching finish function closes, syncs and moves the scratch file. Replacing writes resolve
 * links first and overwrite the target; new-file writes check that the path is free at the start
 * and again at the move.
 */
#include "platform/file_write.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// As many links as the systems themselves follow before they call it a loop.
constexpr int MostLinks = 40;

// A bare name such as "notes.txt" has no parent and gives "", which the scratch and sync functions
// take as the working folder.
std::string folderOf(const std::string& path)
{
    return std::filesystem::path(path).parent_path().string();
}

// Opens the scratch file for `target` (its permissions those of `like`
// when that exists); `path` is the name the caller gave, for *why.
bool startScratch(const std::string& path, const std::string& target, const std::string& like,
                  NewFileAccess access, FileWrite* write, std::string* why)
{
    const std::string name = std::filesystem::path(target).filename().string();
    std::string failure;
    if (!createScratchFile(folderOf(target), "." + name + ".", like, access, &write->scratch,
                           &write->file, &failure)) {
        *why = "cannot write " + path + ": " + failure;
        return false;
    }
    write->target = target;
    return true;
}

}  // namespace

bool followLinks(const std::string& path, std::string* target, std::string* why)
{
    std::filesystem::path at = path;
    // The path itself is looked at first, so a chain of 40 links still resolves on the last pass,
    // and one of 41 is refused.
    for (int links = 0; links <= MostLinks; ++links) {
        std::error_code failed;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, failed))) {
            *target = at.string();
            return true;
        }
        const std::filesystem::path next = std::filesystem::read_symlink(at, failed);
        // A link that cannot be read is taken as the end of the chain, leaving any real trouble to
        // show when the file is written.
        if (failed) {
            *target = at.string();
            return true;
        }
        // A relative link counts from the folder that holds it, not from the working folder:
        // "/a/b" leading to "c/d" gives "/a/c/d".
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    *why = path + ": too many links in a row (a loop of links?)";
    return false;
}

bool beginFileWrite(const std::string& path, NewFileAccess access, FileWrite* write,
                    std::string* why)
{
    *write = FileWrite();
    // The resolved target also serves as the model for permissions, so an existing file keeps its
    // mode where the system sets one.
    std::string target;
    return followLinks(path, &target, why) &&
           startScratch(path, target, target, access, write, why);
}

namespace {

// Whether anything is at `path`, a link to nothing included.
bool somethingAt(const std::string& path)
{
    std::error_code failed;
    return std::filesystem::exists(std::filesystem::symlink_status(path, failed));
}

// Flushes, closes and syncs the scratch file; false with the failure's words.
bool closeScratch(FileWrite* write, std::string* failure)
{
    // A write that failed earlier leaves the stream's error set; the sync
    // finds what the buffer still held (a full disk shows here).
    bool good = !std::ferror(write->file);
    if (!good)
        *failure = std::strerror(errno ? errno : EIO);
    if (good)
        good = syncFile(write->file, failure);
    // The stream is closed even after a failure, so that it does not leak and the scratch file can
    // be removed. A close error is reported only when nothing failed before it.
    if (std::fclose(write->file) != 0 && good) {
        *failure = std::strerror(errno);
        good = false;
    }
    // Null marks the stream as closed, which keeps abandonFileWrite from closing it twice and
    // makes a second finish fail.
    write->file = nullptr;
    return good;
}

}  // namespace

bool beginNewFileWrite(const std::string& path, NewFileAccess access, FileWrite* write,
                       std::string* why)
{
    *write = FileWrite();
    if (somethingAt(path)) {
        *why = path + " is there already (this file is never written over)";
        return false;
    }
    // The empty model name matches no file, so the access argument decides the permissions.
    return startScratch(path, path, "", access, write, why);
}

bool finishNewFileWrite(FileWrite* write, std::string* why)
{
    if (write->file == nullptr) {
        *why = "cannot write " + write->target + ": it was not begun";
        return false;
    }
    std::string failure;
    if (!closeScratch(write, &failure)) {
        std::remove(write->scratch.c_str());
        *why = "could not write all of " + write->target + ": " + failure + " (no file was made)";
        return false;
    }
    // Unlike a failed close, a failed move leaves the scratch file alone, because its content is
    // complete and may be the only copy.
    if (!placeFile(write->scratch, write->target, &failure)) {
        *why = "could not put " + write->target + " in place (" + failure + "): it is kept in " +
               write->scratch;
        return false;
    }
    syncFolder(folderOf(write->target));
    return true;
}

bool finishFileWrite(FileWrite* write, std::string* why)
{
    if (write->file == nullptr) {
        *why = "cannot write " + write->target + ": it was not begun";
        return false;
    }
    std::string failure;
    bool good = closeScratch(write, &failure);
    if (good)
        good = replaceFile(write->scratch, write->target, &failure);
    if (!good) {
        std::remove(write->scratch.c_str());
        // The error code overload keeps a failed lookup from throwing; it only picks the wording
        // of the message.
        std::error_code ignored;
        *why = "could not write all of " + write->target + ": " + failure +
               (std::filesystem::exists(write->target, ignored) ? " (the file is as it was)"
                                                                : " (no file was made)");
        return false;
    }
    syncFolder(folderOf(write->target));
    return true;
}

// Meant for use in place of a finish. The scratch name stays set after finishing, so a call after
// finishNewFileWrite could not place its file would delete the copy it kept.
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
    // A short write needs no check here: it sets the stream's error flag, which closeScratch tests
    // before anything is moved.
    std::fwrite(bytes.data(), 1, bytes.size(), write.file);
    return finishFileWrite(&write, why);
}
