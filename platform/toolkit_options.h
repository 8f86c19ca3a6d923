#pragma once
// The window toolkit's own command-line options, which glutInit takes out of
// argv. A program checks its own options before glutInit opens the display
// (so that --help and a bad option need none) and passes these over.
//
// Taken: -display NAME, -geometry WxH+X+Y (both with a value), -direct,
// -indirect, -iconic, -gldebug, -sync.

// How many words of argv from `at` on are one toolkit option: 0 when
// argv[at] is not one, -1 when it takes a value and argv ends before it.
int toolkitOptionWords(int argc, char** argv, int at);
