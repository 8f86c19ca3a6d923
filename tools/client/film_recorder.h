#pragma once
// A film of the viewer's window: every picture offered that differs from
// the one before is a frame, so a change the viewer drew is one frame and a
// picture drawn again unchanged is none. The window as it stood when the
// film began is what the first change is told from, not a frame of its
// own: a sweep of 20 steps makes 20 frames. Each frame lasts until the next
// one came (the session's own time), or 1/fps of a second each with a
// rate given. The last frame lasts until the film ends, a second at least,
// so a looping animation rests where it ends.
//
// A frame is written once the next one comes (its time is known then), as
// an animated GIF (gif_film.h) or the frames of an MP4 (mp4_film.h); the
// file is put in place whole at the end, or not at all.

#include <string>

#include "platform/window_capture.h"
#include "tools/client/gif_film.h"
#include "tools/client/mp4_film.h"
#include "tools/client/output_formats.h"

struct FilmRecorder {
    OutputFormat format = FormatUnknown;
    std::string target;
    int fps = 0;  // 0: the session's own time
    bool open = false;
    GifFilm gif;
    Mp4Film mp4;
    // The last picture offered (the film's start, or its last frame).
    RgbPicture last;
    bool haveLast = false;
    // The frame held back until its time is known, and when it came.
    RgbPicture held;
    double heldAtMs = 0;
    bool holding = false;
    int frames = 0;
    // Pictures offered that showed nothing new.
    int repeats = 0;
};

// The least time the last frame of a film in the session's time lasts.
constexpr int LastFrameLeastMs = 1000;

// Checks the target (a .gif or .mp4 name, ffmpeg for a .mp4) before any
// frame: false, with the reason, when the film cannot be made.
bool filmStart(FilmRecorder* film, const std::string& target, int fps, std::string* why);

// The window as the film begins: what the first frame must differ from.
void filmBegin(FilmRecorder* film, const RgbPicture& start);

// Offers the window's picture at nowMs (any steady clock, in ms). *added
// says whether it was a new frame.
bool filmOffer(FilmRecorder* film, const RgbPicture& picture, double nowMs, bool* added,
               std::string* why);

// Writes the last frame and puts the file in place.
bool filmFinish(FilmRecorder* film, double nowMs, std::string* why);

// Drops the film: nothing is left at the target.
void filmAbandon(FilmRecorder* film);
