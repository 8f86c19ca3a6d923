/*
 * Records a film of the viewer's window while answering line commands. The window is captured once
 * before "ready" goes out; after that one loop takes frames on window changes and on "frame" lines
 * until "end" writes the film. Failures inside the loop leave through failed, which drops the film
 * and closes the watch.
 */
#include "tools/export/export_film.h"

#include <chrono>
#include <string>

#include "platform/window_capture.h"
#include "platform/window_changes.h"
#include "tools/client/film_recorder.h"
#include "tools/client/script.h"

namespace {

const char* const ViewerTitle = "Plasticarium";

// A steady clock never jumps back when the system time is set, so the distances between frames
// stay usable as durations.
double nowMs()
{
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct FilmRun {
    FilmRecorder film;
    WindowWatch watch;
    bool watching = false;
    FILE* out = nullptr;
    FILE* err = nullptr;
};

int failed(FilmRun* run, const std::string& why)
{
    std::fprintf(run->err, "plasticarium-export: %s\n", why.c_str());
    filmAbandon(&run->film);
    // The flag says whether the watch is open, so it has to be cleared wherever the watch is
    // closed, or it would be closed twice.
    if (run->watching)
        closeWindowWatch(&run->watch);
    return 1;
}

bool takeFrame(FilmRun* run, std::string* why)
{
    RgbPicture picture;
    bool added = false;
    const bool read = run->watching ? captureWatchedWindow(&run->watch, &picture, why)
                                    : captureWindow(ViewerTitle, &picture, why);
    return read && filmOffer(&run->film, picture, nowMs(), &added, why);
}

}  // namespace

int runExportFilm(const ExportOptions& options, FILE* in, FILE* out, FILE* err)
{
    // Read a byte at a time, so a line never waits in a buffer while the
    // wait below watches the descriptor.
    std::setvbuf(in, nullptr, _IONBF, 0);
    FilmRun run;
    run.out = out;
    run.err = err;
    std::string why;
    if (!filmStart(&run.film, options.path, options.fps, &why))
        return failed(&run, why);
    RgbPicture start;
    if (!captureWindow(ViewerTitle, &start, &why))
        return failed(&run, "cannot read the viewer's window: " + why);
    filmBegin(&run.film, start);
    // Without the window's reports (Windows, no Damage extension) the
    // frames come from the client's lines alone.
    run.watching = watchWindowChanges(ViewerTitle, &run.watch, &why);
    std::fprintf(out, "ready\n");
    std::fflush(out);
    std::string line;
    for (;;) {
        if (run.watching) {
            const WindowWait waited = waitWindowChange(&run.watch, -1, fileno(in));
            if (waited == WindowChanged) {
                if (!takeFrame(&run, &why))
                    return failed(&run, why);
                // Goes back to waiting, because a window change does not mean that a line is
                // ready; reading now could block and miss further changes.
                continue;
            }
            if (waited == WindowGone) {
                // The loop goes on without the watch: later frames find the window by its title
                // and come from input lines alone.
                closeWindowWatch(&run.watch);
                run.watching = false;
            }
        }
        if (!readLine(in, &line))
            return failed(&run, "the input ended before \"end\": no film written");
        if (line == "frame") {
            if (!takeFrame(&run, &why))
                return failed(&run, why);
            // The number is the film's total so far, not a count of "frame" lines.
            std::fprintf(out, "frame %d\n", run.film.frames);
            std::fflush(out);
        } else if (line == "end") {
            // The closing picture is taken before the watch is closed, since takeFrame captures
            // through it while it is open.
            if (!takeFrame(&run, &why))
                return failed(&run, why);
            if (run.watching)
                closeWindowWatch(&run.watch);
            run.watching = false;
            if (!filmFinish(&run.film, nowMs(), &why))
                return failed(&run, why);
            std::fprintf(out, "film %s: %d frame%s\n", options.path.c_str(), run.film.frames,
                         run.film.frames == 1 ? "" : "s");
            std::fflush(out);
            return 0;
        } else {
            return failed(&run, "unknown line \"" + line + "\" (frame or end)");
        }
    }
}
