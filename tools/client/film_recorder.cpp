/*
 * Turns a stream of pictures into a GIF or MP4, one frame behind: a frame's delay is known only
 * when the next different picture or the end comes, so the newest is held back until then.
 * filmStart comes first, filmBegin may follow, then filmOffer for each picture, and filmFinish or
 * filmAbandon ends it. The target is opened for the film only at the first frame, whose size it
 * takes.
 */
#include "tools/client/film_recorder.h"

#include "platform/file_write.h"

namespace {

int delayOf(const FilmRecorder& film, double nowMs, bool last)
{
    // A fixed rate ignores the clock; whole division makes 30 frames a second 33 ms each.
    if (film.fps > 0) {
        return 1000 / film.fps;
    }
    // Rounds to the nearest millisecond: held at 100.0 and now 140.6 gives 41. The result is kept
    // at 1 or more below.
    int delay = static_cast<int>(nowMs - film.heldAtMs + 0.5);
    if (last && delay < LastFrameLeastMs) {
        delay = LastFrameLeastMs;
    }
    return delay < 1 ? 1 : delay;
}

bool openFile(FilmRecorder* film, const RgbPicture& first, std::string* why)
{
    const bool opened = film->format == FormatGif
                            ? gifOpen(&film->gif, film->target, first.width, first.height, why)
                            : mp4Open(&film->mp4, film->target, first.width, first.height, why);
    film->open = opened;
    return opened;
}

bool writeHeld(FilmRecorder* film, double nowMs, bool last, std::string* why)
{
    const int delay = delayOf(*film, nowMs, last);
    return film->format == FormatGif ? gifAddFrame(&film->gif, film->held, delay, why)
                                     : mp4AddFrame(&film->mp4, film->held, delay, why);
}

}  // namespace

bool filmStart(FilmRecorder* film, const std::string& target, int fps, std::string* why)
{
    *film = FilmRecorder();
    const std::string problem = outputProblem(OutputFilm, target);
    if (!problem.empty()) {
        *why = problem;
        return false;
    }
    if (fps < 0 || fps > HighestFilmRate) {
        *why = "a film takes 1 ... " + std::to_string(HighestFilmRate) + " frames a second";
        return false;
    }
    film->format = outputFormatOf(target);
    film->target = target;
    film->fps = fps;
    // What would fail at the end fails now, before anything is filmed.
    FileWrite probe;
    // Opened and abandoned at once, only to learn whether the target can be written.
    if (!beginFileWrite(target, NewFileShared, &probe, why)) {
        return false;
    }
    abandonFileWrite(&probe);
    if (film->format == FormatMp4) {
        std::string missing;
        if (!mp4Available(&missing)) {
            *why = "cannot write " + target + ": an MP4 video is made by the ffmpeg program (" +
                   missing + "); install it (Debian: apt-get install ffmpeg), or write a .gif";
            return false;
        }
    }
    return true;
}

bool filmOffer(FilmRecorder* film, const RgbPicture& picture, double nowMs, bool* added,
               std::string* why)
{
    *added = false;
    // The sizes are compared too, as 2x3 and 3x2 pictures have equally many bytes. A repeat writes
    // nothing and leaves heldAtMs alone, so without a fixed rate the held frame simply lasts
    // longer.
    if (film->haveLast && picture.width == film->last.width &&
        picture.height == film->last.height && picture.rgb == film->last.rgb) {
        ++film->repeats;
        return true;
    }
    if (!film->open) {
        if (!openFile(film, picture, why)) {
            return false;
        }
    } else if (film->holding && !writeHeld(film, nowMs, false, why)) {
        return false;
    }
    film->last = picture;
    film->haveLast = true;
    film->held = picture;
    film->heldAtMs = nowMs;
    film->holding = true;
    ++film->frames;
    *added = true;
    return true;
}

// Sets only the picture to compare with, holding no frame: pictures equal to the start are counted
// as repeats, and the first different one opens the film.
void filmBegin(FilmRecorder* film, const RgbPicture& start)
{
    film->last = start;
    film->haveLast = true;
}

bool filmFinish(FilmRecorder* film, double nowMs, std::string* why)
{
    // Nothing is held if every offer matched the start picture or none came.
    if (!film->holding) {
        *why = "cannot write " + film->target + ": no frame was taken";
        filmAbandon(film);
        return false;
    }
    if (!writeHeld(film, nowMs, true, why)) {
        filmAbandon(film);
        return false;
    }
    film->holding = false;
    // Cleared before the close, so that a later filmAbandon doesn't drop a film already handed to
    // its close.
    film->open = false;
    return film->format == FormatGif ? gifClose(&film->gif, why) : mp4Close(&film->mp4, why);
}

void filmAbandon(FilmRecorder* film)
{
    if (film->open) {
        if (film->format == FormatGif) {
            gifDrop(&film->gif);
        } else {
            mp4Drop(&film->mp4);
        }
    }
    film->open = false;
    film->holding = false;
}
