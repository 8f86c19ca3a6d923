#pragma once
// The toolkit, the wait for the one client, then the window: no window
// exists while the program waits for its client.

#include <cstdint>

// The double-buffered window with a depth buffer, width x height (600 x 360
// unless --size said otherwise), titled `title`, at (x, y), once a client
// has connected on `port` at the local IPv4 address `address` (host byte
// order, 0 for every address). glutInit takes its own options out of argv.
void openWindowForClient(int* argc, char** argv, const char* title, int x, int y, int width,
                         int height, unsigned short port, std::uint32_t address);
