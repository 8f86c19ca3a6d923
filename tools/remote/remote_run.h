#pragma once
// The whole program apart from its entry point, so that tests run it with
// their own streams: options, reading and checking the script, connecting,
// running the lines or the prompt. Returns the exit status: 0 done, 1 no
// connection or a due reply missing, 2 bad script or usage.

#include <cstdio>

int runRemote(int argc, char** argv, FILE* in, bool inIsTerminal, FILE* out, FILE* err);
