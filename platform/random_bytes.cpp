/*
 * Fills a buffer from getrandom, asking again for the rest whenever a call delivers only part or a
 * signal interrupts it.
 */
#include "platform/random_bytes.h"

#include <cerrno>
#include <cstring>

#include <sys/random.h>

bool randomBytes(unsigned char* bytes, std::size_t count, std::string* why)
{
    std::size_t filled = 0;
    while (filled < count) {
        const ssize_t got = getrandom(bytes + filled, count - filled, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            *why = std::strerror(errno);
            return false;
        }
        filled += static_cast<std::size_t>(got);
    }
    return true;
}
