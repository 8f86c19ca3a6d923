#pragma once
// A picture written as a PNG file, encoded by libpng: 8-bit RGB, no
// interlace, the rows as they are.
//
// Limitation: the path goes to the C library's fopen, which on Windows reads
// it in the system's code page, not as UTF-8.

#include <string>

#include "platform/window_capture.h"

// Writes picture to path whole (platform/file_write.h), replacing a file of
// that name (or the file a link there leads to). False, with the reason in
// *why (the path and what the system or libpng said), when the file cannot
// be written whole; the old file is as it was then, and no partial file is
// left.
bool writePngFile(const std::string& path, const RgbPicture& picture, std::string* why);
