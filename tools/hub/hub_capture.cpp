/*
 * Runs plasticarium-export as a child process to make one picture and hands back the PNG bytes or
 * a reason. captureStart makes a scratch folder and starts the child with its picture and log in
 * there; captureEnded is then called again and again until the child has ended, reads one of the
 * two files by the exit status and removes the folder. The HubCapture carries the running program
 * and the folder's path between the calls, and an empty path means there is nothing to remove.
 */
#include "tools/hub/hub_capture.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/executable_folder.h"
#include "platform/random_bytes.h"

namespace {

// Each byte becomes two hex digits, so the folder's name ends in 16 of them.
constexpr int FolderNameBytes = 8;

// A file that cannot be opened gives an empty text with *read false; an empty file gives the same
// text with *read true.
std::string contentOf(const std::string& path, bool* read)
{
    std::string text;
    *read = false;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
            text.append(buffer, got);
        }
        *read = std::ferror(file) == 0;
        std::fclose(file);
    }
    return text;
}

// The exporter's last line, without its name: what failed.
std::string lastSaid(const std::string& log)
{
    std::string text = log;
    // Trailing line ends go first, or the search below would find an empty last line: "a\nb\n"
    // becomes "a\nb", which gives "b".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    const size_t cut = text.find_last_of('\n');
    std::string line = cut == std::string::npos ? text : text.substr(cut + 1);
    const std::string prefix = "plasticarium-export: ";
    if (line.compare(0, prefix.size(), prefix) == 0) {
        line = line.substr(prefix.size());
    }
    return line.empty() ? "plasticarium-export failed and said nothing" : line;
}

bool newFolder(std::string* folder, std::string* why)
{
    std::error_code failed;
    const std::filesystem::path base = std::filesystem::temp_directory_path(failed);
    if (failed) {
        *why = "no scratch folder for the picture: " + failed.message();
        return false;
    }
    unsigned char bytes[FolderNameBytes];
    if (!randomBytes(bytes, sizeof bytes, why)) {
        return false;
    }
    static const char digits[] = "0123456789abcdef";
    std::string name = "plasticarium-picture-";
    for (unsigned char byte : bytes) {
        // The high half comes first: byte 0xa7 adds 'a', then '7'.
        name += digits[byte >> 4];
        name += digits[byte & 15];
    }
    const std::filesystem::path made = base / name;
    // Never an existing folder or a link: only one made here and now.
    if (!std::filesystem::create_directory(made, failed) || failed) {
        *why = "no scratch folder for the picture: " + made.string() + ": " +
               (failed ? failed.message() : std::string("something is there already"));
        return false;
    }
    *folder = made.string();
    return true;
}

void removeFolder(HubCapture* capture)
{
    if (!capture->folder.empty()) {
        std::error_code failed;
        std::filesystem::remove_all(capture->folder, failed);
        // Clearing the path makes a second call do nothing.
        capture->folder.clear();
    }
}

std::string inFolder(const HubCapture& capture, const char* name)
{
    return (std::filesystem::path(capture.folder) / name).string();
}

}  // namespace

bool captureStart(HubCapture* capture, int ticket, std::string* why)
{
    capture->ticket = ticket;
    if (!newFolder(&capture->folder, why)) {
        return false;
    }
    const std::string exporter =
        (std::filesystem::path(executableFolder()) / "plasticarium-export").string();
    if (!startProgram(exporter, {"picture", inFolder(*capture, "picture.png")}, "",
                      inFolder(*capture, "export.log"), &capture->program, why)) {
        removeFolder(capture);
        return false;
    }
    return true;
}

bool captureEnded(HubCapture* capture, bool* taken, std::string* png, std::string* why)
{
    int status = 0;
    // Until the child has ended, the outputs and the folder stay untouched, so the caller can ask
    // again.
    if (!programEnded(&capture->program, false, &status)) {
        return false;
    }
    bool read = false;
    *taken = false;
    if (status != 0) {
        *why = lastSaid(contentOf(inFolder(*capture, "export.log"), &read));
    } else {
        *png = contentOf(inFolder(*capture, "picture.png"), &read);
        *taken = read && !png->empty();
        if (!*taken) {
            *why = "the picture plasticarium-export wrote could not be read";
        }
    }
    // Only now, since both files read above lie in this folder.
    removeFolder(capture);
    return true;
}

void captureAbandon(HubCapture* capture)
{
    int status = 0;
    if (capture->program.running) {
        programEnded(&capture->program, true, &status);
    }
    removeFolder(capture);
}
