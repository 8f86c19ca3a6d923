#include "app/allocator_setup.h"

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
// Large enough that no per-frame block of Mesa's (vertex buffers of the
// solid cube, a few MB) goes to mmap, or frees the heap's top to the system.
// 32 MiB is the largest mmap threshold glibc accepts on 64-bit systems.
constexpr int MmapThreshold = 32 * 1024 * 1024;
constexpr int TrimThreshold = 256 * 1024 * 1024;
}  // namespace

void setUpAllocator()
{
#if defined(__GLIBC__)
    if (std::getenv("PLASTICARIUM_MALLOC_DEFAULTS") != nullptr) {
        return;
    }
    // Fixed values also turn off glibc's own sliding thresholds.
    mallopt(M_MMAP_THRESHOLD, MmapThreshold);
    mallopt(M_TRIM_THRESHOLD, TrimThreshold);
#endif
}
