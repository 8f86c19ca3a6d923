#pragma once
// A picture written as a PNG file, encoded by libpng: 8-bit RGB, no
// interlace, the rows as they are.
//
// Limitation: the path goes to the C library's fopen, which on Windows reads
// it in the system's code page, not as UTF-8.

#include <string>

#include "platform/window_capture.h"

// Writes picture to path, replacing a file of that name. False, with the
// reason in *why (the path and what the system or libpng said), when the
// file cannot be written whole; no partial file is left then.
bool writePngFile(const std::string& path, const RgbPicture& picture, std::string* why);
