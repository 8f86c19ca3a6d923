#pragma once
// Bytes from the system's random source, fit for a secret (the session's
// key): getrandom on Linux, RtlGenRandom on Windows.

#include <cstddef>
#include <string>

// Fills `count` bytes at `bytes`; false, with the system's words in *why,
// when the source cannot give them.
bool randomBytes(unsigned char* bytes, std::size_t count, std::string* why);
