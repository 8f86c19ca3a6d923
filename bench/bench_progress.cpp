/*
 * Rewrites one status line on a terminal and prints plain lines elsewhere; lineOpen tells
 * endProgress whether a newline is still owed.
 */
#include "bench/bench_progress.h"

#include <cstdio>

#include <unistd.h>

namespace {
bool lineOpen = false;
}

void showProgress(const std::string& text)
{
    if (isatty(2)) {
        std::fprintf(stderr, "\r\033[K%s", text.c_str());
        lineOpen = true;
    } else {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    std::fflush(stderr);
}

void endProgress()
{
    if (lineOpen) {
        std::fputc('\n', stderr);
        lineOpen = false;
    }
}
