#pragma once
// An MP4 video encoded by the ffmpeg program (H.264, when it is installed):
// the frames are kept as PNG files in a scratch folder with a list that
// gives each its time, to the millisecond, and ffmpeg makes the video of
// them at the end, one video frame per film frame, into a scratch file
// that one move puts in place.
//
// Issues: without the ffmpeg program (on PATH) there is no MP4; mp4Open
// tells so,
// and the film recorder asks before any frame is taken. Sides of an odd number of
// pixels are padded by one, since the video's colour format needs even
// ones.

#include <string>

#include "platform/window_capture.h"

struct Mp4Film {
    std::string target;
    std::string folder;  // the frames and their list, removed at the end
    std::string list;
    int frames = 0;
    int lastDelayMs = 0;
    int width = 0;
    int height = 0;
};

// Whether the ffmpeg program runs here; if not, why ("ffmpeg: not found").
bool mp4Available(std::string* why);

// Starts the film at `target`: checks that the target's folder takes a
// file (mp4Available tells beforehand whether ffmpeg runs).
bool mp4Open(Mp4Film* film, const std::string& target, int width, int height, std::string* why);

bool mp4AddFrame(Mp4Film* film, const RgbPicture& picture, int delayMs, std::string* why);

// Runs ffmpeg over the frames and puts the video in place.
bool mp4Close(Mp4Film* film, std::string* why);

// Removes the frames; nothing is left at the target.
void mp4Drop(Mp4Film* film);
