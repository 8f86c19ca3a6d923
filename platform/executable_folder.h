#pragma once
// The folder that holds the running program's own executable, for files
// shipped beside it (the viewer's shaders, the programs the panel starts).
// Linux reads /proc/self/exe; Windows asks GetModuleFileNameW.

#include <string>

// The folder without a trailing separator, in the encoding the C library's
// fopen takes; "" when it cannot be told.
std::string executableFolder();
