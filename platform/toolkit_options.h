#pragma once
// The window toolkit's own command-line options, which glutInit takes out of
// argv. A program checks its own options before glutInit opens the display
// (so that --help and a bad option need none) and passes these over.
//
// Taken: -display NAME, -geometry WxH+X+Y (both with a value), -direct,
// -indirect, -iconic, -gldebug, -sync. The viewer refuses -geometry itself,
// since it fixes its window's place and takes its size from --size.
//
// Also here, for the viewer and the programs that place themselves beside
// it: the viewer's window size, as --size WxH gives it.

#include <string>

// The viewer's window when no --size is given; it stands at (0, 0).
constexpr int DefaultViewerWidth = 600;
constexpr int DefaultViewerHeight = 360;
// Each side of a --size, in pixels.
constexpr int SmallestWindowSide = 32;
constexpr int LargestWindowSide = 8192;

// How many words of argv from `at` on are one toolkit option: 0 when
// argv[at] is not one, -1 when it takes a value and argv ends before it.
int toolkitOptionWords(int argc, char** argv, int at);

// "1200x720" into its width and height: plain decimal digits, an 'x', each
// side 32 ... 8192. False for anything else ("1200", "1200x", "-5x5",
// "1200X720 ").
bool parseWindowSize(const std::string& text, int* width, int* height);

// The reason parseWindowSize gives no size for `text`, for an option's
// message: "--size takes WxH, each side 32 ... 8192, not 12x7".
std::string windowSizeProblem(const std::string& option, const std::string& text);
