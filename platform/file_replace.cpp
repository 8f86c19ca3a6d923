/*
 * Makes, flushes and moves files through POSIX calls, each step reporting failure as false plus
 * the text for errno. A caller makes a scratch file, writes to its stream, calls syncFile, closes
 * it, and then moves it with replaceFile or placeFile. Calling syncFolder last pushes the new
 * directory entry out as well.
 */
#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Reads errno, so it must run straight after the call that failed. It returns false so that
// callers can return its result directly.
bool failed(std::string* why)
{
    if (why)
        *why = std::strerror(errno);
    return false;
}

mode_t userMask()
{
    // The only way to read the mask is to set it; the programs that write
    // files have one thread.
    const mode_t mask = umask(022);
    umask(mask);
    return mask;
}

}  // namespace

bool replaceFile(const std::string& from, const std::string& to, std::string* why)
{
    return std::rename(from.c_str(), to.c_str()) == 0 || failed(why);
}

bool placeFile(const std::string& from, const std::string& to, std::string* why)
{
    // link refuses a name that is taken, where rename would replace it.
    if (link(from.c_str(), to.c_str()) != 0)
        return failed(why);
    // Until this call both names lead to the same file, so the content is never without a name.
    unlink(from.c_str());
    return true;
}

bool createScratchFile(const std::string& folder, const std::string& stem, const std::string& like,
                       NewFileAccess access, std::string* scratch, FILE** file, std::string* why)
{
    std::string pattern = (folder.empty() ? std::string() : folder + "/") + stem + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int descriptor = mkostemp(name.data(), O_CLOEXEC);
    if (descriptor < 0)
        return failed(why);
    struct stat old;
    // mkostemp creates the file as 0600, and fchmod does not apply the umask, so the shared case
    // takes the mask off by hand: 0666 with a mask of 022 gives 0644.
    const mode_t mode = stat(like.c_str(), &old) == 0 ? old.st_mode & 07777
                        : access == NewFilePrivate    ? 0600
                                                      : 0666 & ~userMask();
    FILE* stream = fchmod(descriptor, mode) == 0 ? fdopen(descriptor, "wb") : nullptr;
    if (stream == nullptr) {
        // close and unlink may overwrite errno, which still has to explain the first failure.
        const int error = errno;
        close(descriptor);
        unlink(name.data());
        errno = error;
        return failed(why);
    }
    *scratch = name.data();
    *file = stream;
    return true;
}

bool syncFile(FILE* file, std::string* why)
{
    if (std::fflush(file) != 0)
        return failed(why);
    return fsync(fileno(file)) == 0 || failed(why);
}

void syncFolder(const std::string& folder)
{
    const int descriptor = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor >= 0) {
        fsync(descriptor);
        close(descriptor);
    }
}
