/*
 * Collects a film's frames as PNG files in a scratch folder and has ffmpeg encode them in one run
 * at the end. mp4Open probes the target and makes the folder, mp4AddFrame writes a picture and
 * adds its entry to the list held in memory, and mp4Close saves the list, runs the encoder and
 * puts the video in place. The frame count both names the files and picks the packet that gets the
 * last duration. mp4Close removes the folder however it ends; after a failed mp4AddFrame that is
 * left to mp4Drop.
 */
#include "tools/client/mp4_film.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/program_run.h"
#include "platform/file_write.h"
#include "tools/client/log_line.h"
#include "tools/client/png_file.h"

namespace {

const char* const Encoder = "ffmpeg";
// Every time in the list and the video counts in milliseconds.
constexpr int TicksPerSecond = 1000;

// Tells apart folders made by one process within the same clock tick; atomic, so that threads do
// not draw the same number.
std::atomic<unsigned> folderCount{0};

// Returns the new folder's path, or an empty string with the reason in *why.
std::string newFolder(std::string* why)
{
    std::error_code failed;
    const std::filesystem::path base = std::filesystem::temp_directory_path(failed);
    if (failed) {
        *why = "no folder for the frames: " + failed.message();
        return "";
    }
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::filesystem::path folder =
        base / ("plasticarium-film-" + std::to_string(stamp % 1000000007) + "-" +
                std::to_string(folderCount++));
    // create_directory gives false without an error when the folder already exists, so a folder
    // that something else made is refused, not shared.
    if (!std::filesystem::create_directory(folder, failed) || failed) {
        *why = "no folder for the frames: " + folder.string() + ": " + failed.message();
        return "";
    }
    return folder.string();
}

std::string framePath(const Mp4Film& film, int frame)
{
    // Frame 7 becomes "/frame-000007.png".
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06d.png", frame);
    return film.folder + name;
}

}  // namespace

bool mp4Available(std::string* why)
{
    // The trial run needs a folder only for its log, and the folder is removed before the outcome
    // is judged.
    std::string folder = newFolder(why);
    if (folder.empty()) {
        return false;
    }
    int status = 0;
    const std::string log = folder + "/version.txt";
    const bool ran = runProgram(Encoder, {"-version"}, "", log, &status, why);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    // When the program did not run at all, the reason from runProgram stands; this one is for a
    // run that ended badly.
    if (ran && status != 0) {
        *why = std::string(Encoder) + " -version ended with status " + std::to_string(status);
    }
    return ran && status == 0;
}

bool mp4Open(Mp4Film* film, const std::string& target, int width, int height, std::string* why)
{
    *film = Mp4Film();
    // The folder must take the video at the end; better known now.
    FileWrite probe;
    if (!beginFileWrite(target, NewFileShared, &probe, why)) {
        return false;
    }
    abandonFileWrite(&probe);
    film->folder = newFolder(why);
    if (film->folder.empty()) {
        return false;
    }
    film->target = target;
    film->width = width;
    film->height = height;
    film->list = "ffconcat version 1.0\n";
    return true;
}

bool mp4AddFrame(Mp4Film* film, const RgbPicture& picture, int delayMs, std::string* why)
{
    if (picture.width != film->width || picture.height != film->height) {
        *why = "the viewer's window changed size while filming";
        return false;
    }
    // The count goes up only after the picture is written and listed, so a failed write leaves the
    // count and the list in agreement.
    const std::string path = framePath(*film, film->frames);
    if (!writePngFile(path, picture, why)) {
        return false;
    }
    char timing[96];
    // The framerate option gives each still picture a time base of 1 ms in place of ffmpeg's
    // default of 25 frames a second. A delay of 1250 ms is written as 1.250 and one of 50 ms as
    // 0.050.
    std::snprintf(timing, sizeof timing, "option framerate 1000\nduration %d.%03d\n",
                  delayMs / 1000, delayMs % 1000);
    film->list += "file '" + path + "'\n" + timing;
    film->lastDelayMs = delayMs;
    ++film->frames;
    return true;
}

bool mp4Close(Mp4Film* film, std::string* why)
{
    const std::string listPath = film->folder + "/frames.txt";
    // With no frames the list is not written, and the reason is filled in below; otherwise
    // writeWholeFile has given it.
    if (film->frames == 0 || !writeWholeFile(listPath, film->list, NewFileShared, why)) {
        if (film->frames == 0) {
            *why = "cannot write " + film->target + ": no frame was taken";
        }
        mp4Drop(film);
        return false;
    }
    // ffmpeg writes the scratch file itself, which stays open here until
    // it is moved into place.
    FileWrite out;
    if (!beginFileWrite(film->target, NewFileShared, &out, why)) {
        mp4Drop(film);
        return false;
    }
    // The list's last duration is not kept by the encoder: the last packet
    // is given it afterwards. No B-frames, so packets come in frame order.
    char lastDuration[128];
    // Packets count from 0, so for 20 frames and a last delay of 1500 ms the filter gives packet
    // 19 a duration of 1.500/TB, which is 1500 ticks, and leaves the others alone. The commas are
    // escaped because ffmpeg would otherwise take them as separators between filters.
    std::snprintf(lastDuration, sizeof lastDuration,
                  "setts=duration=if(eq(N\\,%d)\\,%d.%03d/TB\\,DURATION)", film->frames - 1,
                  film->lastDelayMs / 1000, film->lastDelayMs % 1000);
    // "-safe 0" lets the list name absolute paths, and "-y" lets ffmpeg write over the scratch
    // file that is already there. The vfr mode and the 1/1000 time base keep the frames' own
    // times, where a constant rate would repeat or drop frames. The pad filter rounds each side up
    // to even, so 641 becomes 642. The closing "-f mp4" sets the format whatever the scratch
    // file's name ends in.
    const std::vector<std::string> arguments = {"-nostdin",
                                                "-y",
                                                "-loglevel",
                                                "error",
                                                "-f",
                                                "concat",
                                                "-safe",
                                                "0",
                                                "-i",
                                                listPath,
                                                "-fps_mode",
                                                "vfr",
                                                "-enc_time_base",
                                                "1/1000",
                                                "-vf",
                                                "pad=ceil(iw/2)*2:ceil(ih/2)*2",
                                                "-pix_fmt",
                                                "yuv420p",
                                                "-c:v",
                                                "libx264",
                                                "-bf",
                                                "0",
                                                "-video_track_timescale",
                                                std::to_string(TicksPerSecond),
                                                "-bsf:v",
                                                lastDuration,
                                                "-f",
                                                "mp4",
                                                out.scratch};
    int status = 0;
    const std::string log = film->folder + "/ffmpeg.txt";
    std::string failure;
    bool encoded = runProgram(Encoder, arguments, "", log, &status, &failure);
    if (encoded && status != 0) {
        // The log lies in the film's folder, so it has to be read before mp4Drop removes it.
        failure = std::string(Encoder) + " ended with status " + std::to_string(status) + ": " +
                  lastLogLine(log);
        encoded = false;
    }
    if (!encoded) {
        abandonFileWrite(&out);
        mp4Drop(film);
        *why = "cannot write " + film->target + ": " + failure;
        return false;
    }
    // The result is kept while the folder is removed, which happens whether or not the move
    // worked.
    const bool placed = finishFileWrite(&out, why);
    mp4Drop(film);
    return placed;
}

void mp4Drop(Mp4Film* film)
{
    // Clearing the path makes a second call do nothing, so this may follow mp4Close or a failed
    // mp4Open.
    if (!film->folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(film->folder, ignored);
        film->folder.clear();
    }
}
