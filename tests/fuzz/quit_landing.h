#pragma once
// The shutdown routine as the fuzzer sees it: a quit message must not end
// the fuzzing process, so quitProgram jumps back to the message loop, which
// then stops the input as the real program would stop reading.
#include <csetjmp>

// Set by the message loop around each message; null between messages.
extern std::jmp_buf* quitLanding;
// How often quitProgram was reached since the last reset.
extern int quitCalls;
