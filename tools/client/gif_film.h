#pragma once
// An animated GIF written by giflib, frame by frame, into a file written
// whole (platform/file_write.h): put in place at the end, or not at all. Each frame is
// the whole picture, reduced to its own 256 colours by giflib's median cut,
// shown for its own delay, and the film loops for ever.
//
// Issues: a GIF counts delays in hundredths of a second, so a frame's time
// is rounded to 10 ms (1 at least); the colours of a frame with more than
// 256 are approximated.

#include <string>

#include "platform/window_capture.h"
#include "platform/file_write.h"

struct GifFilm {
    void* gif = nullptr;  // giflib's GifFileType
    FileWrite out;
    int width = 0;
    int height = 0;
};

// Starts the film of pictures width x height at `target`.
bool gifOpen(GifFilm* film, const std::string& target, int width, int height, std::string* why);

// Adds a frame shown for delayMs; it must have the film's size.
bool gifAddFrame(GifFilm* film, const RgbPicture& picture, int delayMs, std::string* why);

// Ends the film and puts it in place.
bool gifClose(GifFilm* film, std::string* why);

// Ends the film and removes it: nothing is left at the target.
void gifDrop(GifFilm* film);
