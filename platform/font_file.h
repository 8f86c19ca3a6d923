#pragma once
// The TrueType font a window of ours draws its text with. Linux takes
// Debian's DejaVu Sans; Windows takes the copy shipped beside the program,
// or else one of the system's own fonts.

#include <string>

// A font file that can be read, or "" when there is none (the caller then
// draws with its toolkit's built-in font).
std::string uiFontFile();
