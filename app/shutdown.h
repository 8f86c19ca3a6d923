#pragma once
// The one way out of the program: shut the client connection down, close it,
// release the socket layer, leave the toolkit's loop and end the process.

constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;

// Escape and the quit message: exit status 0.
[[noreturn]] void quitProgram();
// A fatal start-up failure, after its message: exit status 1.
[[noreturn]] void quitOnFailure();
