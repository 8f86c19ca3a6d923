#pragma once
// A picture as PNG, encoded by libpng: 8-bit RGB, no interlace, the rows as
// they are; into memory, or into a file written whole.
//
// Limitation: the path goes to the C library's fopen, which on Windows reads
// it in the system's code page, not as UTF-8.

#include <string>

#include "platform/window_capture.h"

// The PNG file's bytes in *bytes. False, with the reason, for a picture
// without pixels or a failure of libpng.
bool encodePng(const RgbPicture& picture, std::string* bytes, std::string* why);

// Writes picture to path whole (platform/file_write.h), replacing a file of
// that name (or the file a link there leads to). False, with the reason in
// *why (the path and what the system or libpng said), when the file cannot
// be written whole; the old file is as it was then, and no partial file is
// left.
bool writePngFile(const std::string& path, const RgbPicture& picture, std::string* why);
