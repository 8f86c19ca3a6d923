// Preloaded into the viewer by the benchmark's census: counts every heap
// allocation by its immediate caller and books them per pass of the loop at
// each buffer swap. Allocations go straight to the C library's allocator, so
// the census changes no block the program gets.
#include "bench/alloc_census.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

extern "C" {
// glibc's own entry points. The replacements below must call these and not malloc or free, which
// would lead straight back into this library and recurse without end.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {

// Executable segments of the viewer's own program file.
constexpr int MaxSegments = 8;
// Half-open address ranges, of which the first `count` are filled. Static storage starts zeroed,
// so an allocation made before attachCensus has run matches no range and is booked as foreign.
struct ProgramText {
    uintptr_t start[MaxSegments];
    uintptr_t end[MaxSegments];
    int count;
};
ProgramText programText;

// Allocation calls by caller address, for the list written at exit.
constexpr size_t CallerSlots = 1 << 14;
// An open-addressed hash table keyed by return address, with 0 marking a free slot. A slot once
// taken is never released or moved, so the same index serves callerCount and callerName for the
// whole run.
std::atomic<uintptr_t> callerAddress[CallerSlots];
std::atomic<long> callerCount[CallerSlots];
// Calls whose address found no slot within the probe limit; they are still in the per-pass counts
// and are missing only from the list by call site.
std::atomic<long> callersLost;
// The number of slots taken so far. resolveCallers compares it with callersResolved to tell
// whether a new call site has turned up.
std::atomic<long> callersSeen;

// Object file and symbol of each call site, looked up at a buffer swap
// (outside any allocation) while the library that holds it is still loaded:
// Mesa unloads its driver before the list is written at exit.
constexpr size_t NameLength = 96;
// Names are copied into fixed arrays because the strings dladdr points to belong to the loaded
// object and go away with it. Using no heap here also keeps the census out of its own counts.
struct CallerName {
    bool resolved;
    bool fromProgram;
    unsigned long offset;
    char object[NameLength];
    char symbol[NameLength];
};
CallerName callerName[CallerSlots];
long callersResolved = 0;

// Both counters run from the loading of the library, whether or not a record is mapped, so the
// first booked pass also holds the start-up allocations.
std::atomic<long> viewerSinceSwap;
std::atomic<long> otherSinceSwap;

// Stays null when no census file is named or it can't be mapped; bookPass then does nothing, while
// the counting by call site goes on.
CensusRecord* record = nullptr;

int findProgram(dl_phdr_info* info, size_t, void*)
{
    // The first object reported is the program itself.
    for (int i = 0; i < info->dlpi_phnum && programText.count < MaxSegments; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type == PT_LOAD && (header.p_flags & PF_X) != 0) {
            // Program headers hold addresses relative to the load base: with a base of
            // 0x555555554000 and a p_vaddr of 0x1000, the segment starts at 0x555555555000.
            programText.start[programText.count] = info->dlpi_addr + header.p_vaddr;
            programText.end[programText.count] = info->dlpi_addr + header.p_vaddr + header.p_memsz;
            ++programText.count;
        }
    }
    // A non-zero result ends dl_iterate_phdr, so the libraries after the program are never
    // visited.
    return 1;
}

bool fromProgram(uintptr_t address)
{
    for (int i = 0; i < programText.count; ++i) {
        if (address >= programText.start[i] && address < programText.end[i]) {
            return true;
        }
    }
    return false;
}

// Adds one to the slot of `address`, taking a free slot on the first sight of it. It runs inside
// every counted allocation and on any thread, so it takes no lock and must not allocate.
void noteCaller(uintptr_t address)
{
    // The shift keeps the top 14 bits of the 64-bit product, 0 to 16383, which is exactly the
    // index range of CallerSlots (1 << 14). A change to one needs a change to the other.
    size_t slot = (address * 0x9E3779B97F4A7C15ull) >> 50;
    // Neighbouring slots are tried in turn, with the mask wrapping 16383 to 0, which works only
    // while CallerSlots is a power of two. The limit of 64 bounds the cost of an allocation when
    // the table is crowded.
    for (size_t probe = 0; probe < 64; ++probe, slot = (slot + 1) & (CallerSlots - 1)) {
        uintptr_t held = callerAddress[slot].load(std::memory_order_relaxed);
        if (held == 0) {
            uintptr_t empty = 0;
            if (callerAddress[slot].compare_exchange_strong(empty, address)) {
                held = address;
                callersSeen.fetch_add(1, std::memory_order_relaxed);
            } else {
                // Another thread took the slot first, and the failed exchange has put its address
                // in `empty`. If that is the same call site, the call is counted here; otherwise
                // probing goes on.
                held = empty;
            }
        }
        if (held == address) {
            callerCount[slot].fetch_add(1, std::memory_order_relaxed);
            return;
        }
    }
    callersLost.fetch_add(1, std::memory_order_relaxed);
}

void noteAllocation(void* caller)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(caller);
    if (fromProgram(address)) {
        viewerSinceSwap.fetch_add(1, std::memory_order_relaxed);
    } else {
        otherSinceSwap.fetch_add(1, std::memory_order_relaxed);
    }
    noteCaller(address);
}

void copyName(char* target, const char* source)
{
    size_t i = 0;
    // Stops one short of NameLength to leave room for the terminator, so longer names are cut to
    // 95 characters. A null source gives an empty string.
    for (; source != nullptr && source[i] != '\0' && i + 1 < NameLength; ++i) {
        target[i] = source[i];
    }
    target[i] = '\0';
}

// Fills callerName for slots taken since the last look. The usual pass brings no new call site and
// returns after one comparison, which keeps the full scan of the table out of most swaps.
void resolveCallers()
{
    const long seen = callersSeen.load();
    if (seen == callersResolved) {
        return;
    }
    // The count read before the scan is the one kept: a call site added while the scan runs raises
    // callersSeen above it, and the next call scans again.
    callersResolved = seen;
    for (size_t slot = 0; slot < CallerSlots; ++slot) {
        const uintptr_t address = callerAddress[slot].load();
        CallerName& name = callerName[slot];
        if (address == 0 || name.resolved) {
            continue;
        }
        Dl_info info{};
        const bool known = dladdr(reinterpret_cast<void*>(address), &info) != 0;
        const char* object = known && info.dli_fname && info.dli_fname[0] ? info.dli_fname : "?";
        const char* slash = object;
        for (const char* c = object; *c != '\0'; ++c) {
            if (*c == '/') {
                slash = c + 1;
            }
        }
        copyName(name.object, slash);
        copyName(name.symbol, known && info.dli_sname ? info.dli_sname : "?");
        // The offset from the object's load base stays the same between runs even when the base
        // moves: 0x7f0000012345 in an object at 0x7f0000000000 gives 12345. With no object known,
        // the whole address is kept.
        name.offset = static_cast<unsigned long>(
            address - (known ? reinterpret_cast<uintptr_t>(info.dli_fbase) : 0));
        name.fromProgram = fromProgram(address);
        // Set last, since writeCallers lists only slots with this flag and a resolved slot is not
        // looked up again.
        name.resolved = true;
    }
}

// Closes one pass: the counts since the previous swap go to the phase named in the record at this
// moment, even if the benchmark changed it in mid-pass.
void bookPass()
{
    if (record == nullptr) {
        return;
    }
    resolveCallers();
    // Reading and zeroing in one step loses no allocation that another thread counts meanwhile; it
    // falls into this pass or the next.
    const long own = viewerSinceSwap.exchange(0);
    const long other = otherSinceSwap.exchange(0);
    int phase = record->phase.load();
    // The phase is written by another process, so it is checked before it serves as an index;
    // anything outside 0 to 63 is booked under 0.
    if (phase < 0 || phase >= CensusPhaseCount) {
        phase = 0;
    }
    CensusPhase& book = record->phases[phase];
    book.viewerAllocations.fetch_add(own);
    book.otherAllocations.fetch_add(other);
    // Load and store are separate steps, so the maximum relies on passes being booked by one
    // thread at a time.
    if (other > book.mostOtherInOnePass.load()) {
        book.mostOtherInOnePass.store(other);
    }
    // The last bucket collects the rest: 2 own allocations go to passesWith[2], 7 go to
    // passesWith[4].
    book.passesWith[own < CensusBuckets ? own : CensusBuckets - 1].fetch_add(1);
    book.passes.fetch_add(1);
}

using SwapFunction = void (*)();
SwapFunction realSwap = nullptr;

// Runs when the library is loaded, before main. The program's segments are found first, whatever
// the environment says, because writeCallers needs them even without a record.
__attribute__((constructor)) void attachCensus()
{
    dl_iterate_phdr(findProgram, nullptr);
    const char* path = std::getenv(CensusFileVariable);
    if (path == nullptr) {
        return;
    }
    // Opened without O_CREAT and never resized, so the benchmark must have made the file at least
    // sizeof(CensusRecord) long beforehand.
    const int fd = open(path, O_RDWR);
    if (fd < 0) {
        return;
    }
    void* shared = mmap(nullptr, sizeof(CensusRecord), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // The mapping outlives the descriptor, so it can be closed at once.
    close(fd);
    if (shared == MAP_FAILED) {
        return;
    }
    record = static_cast<CensusRecord*>(shared);
    record->attached.store(1);
}

void writeText(int fd, const char* text, int length)
{
    // write may take only part of the text, so the rest is offered again until all is out; an
    // error drops the remainder.
    while (length > 0) {
        const ssize_t written = write(fd, text, static_cast<size_t>(length));
        if (written <= 0) {
            return;
        }
        text += written;
        length -= static_cast<int>(written);
    }
}

// One line per call site: count, object file, offset in it, nearest
// exported symbol, 1 when it lies in the program.
__attribute__((destructor)) void writeCallers()
{
    const char* path = std::getenv(CensusCallersVariable);
    if (path == nullptr) {
        return;
    }
    // Picks up call sites first seen after the last swap. Those whose library is already gone get
    // "?" as object and symbol.
    resolveCallers();
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        return;
    }
    char line[512];
    for (size_t slot = 0; slot < CallerSlots; ++slot) {
        const CallerName& name = callerName[slot];
        if (!name.resolved) {
            continue;
        }
        // snprintf returns the length the full line would have had, so the length written is held
        // to the 511 characters that fit in the buffer.
        const int length =
            std::snprintf(line, sizeof line, "%ld\t%s\t%lx\t%s\t%d\n", callerCount[slot].load(),
                          name.object, name.offset, name.symbol, name.fromProgram ? 1 : 0);
        if (length > 0) {
            writeText(fd, line,
                      length < static_cast<int>(sizeof line) ? length
                                                             : static_cast<int>(sizeof line) - 1);
        }
    }
    // The closing line keeps the same five columns, with "lost" in place of an object file, so a
    // reader can parse it like the others.
    const int length = std::snprintf(line, sizeof line, "%ld\tlost\t0\t?\t0\n", callersLost.load());
    writeText(fd, line, length);
    close(fd);
}

// The caller's address comes in as an argument because __builtin_return_address(0) must be
// evaluated in the exported function itself; taken here, it could name a place inside this
// library. Calls that return null are counted too.
void* counted(void* block, void* caller)
{
    noteAllocation(caller);
    return block;
}

void* alignedBlock(size_t alignment, size_t size, void* caller)
{
    noteAllocation(caller);
    return __libc_memalign(alignment, size);
}

}  // namespace

extern "C" {

// Takes the place of freeglut's function of the same name, and RTLD_NEXT finds the real one behind
// it. Booking comes after the real swap, so what the swap allocates belongs to the pass it ends.
__attribute__((visibility("default"))) void glutSwapBuffers()
{
    if (realSwap == nullptr) {
        realSwap = reinterpret_cast<SwapFunction>(dlsym(RTLD_NEXT, "glutSwapBuffers"));
    }
    if (realSwap != nullptr) {
        realSwap();
    }
    bookPass();
}

__attribute__((visibility("default"))) void* malloc(size_t size)
{
    return counted(__libc_malloc(size), __builtin_return_address(0));
}

__attribute__((visibility("default"))) void* calloc(size_t count, size_t size)
{
    return counted(__libc_calloc(count, size), __builtin_return_address(0));
}

// Each call counts as one allocation, also when the block is resized where it stands.
__attribute__((visibility("default"))) void* realloc(void* block, size_t size)
{
    return counted(__libc_realloc(block, size), __builtin_return_address(0));
}

__attribute__((visibility("default"))) void free(void* block)
{
    __libc_free(block);
}

__attribute__((visibility("default"))) void* memalign(size_t alignment, size_t size)
{
    return alignedBlock(alignment, size, __builtin_return_address(0));
}

__attribute__((visibility("default"))) void* aligned_alloc(size_t alignment, size_t size)
{
    return alignedBlock(alignment, size, __builtin_return_address(0));
}

__attribute__((visibility("default"))) int posix_memalign(void** block, size_t alignment,
                                                          size_t size)
{
    *block = alignedBlock(alignment, size, __builtin_return_address(0));
    // A null result for a size of 0 is not reported as a failure.
    return *block == nullptr && size != 0 ? ENOMEM : 0;
}

__attribute__((visibility("default"))) void* valloc(size_t size)
{
    return alignedBlock(static_cast<size_t>(sysconf(_SC_PAGESIZE)), size,
                        __builtin_return_address(0));
}

}  // extern "C"

// The C++ allocation functions, so that a `new` in the viewer's code is seen
// at its own call site rather than inside the C++ runtime.
namespace {
// Goes to __libc_malloc directly, since passing through malloc above would count the same `new`
// twice. A size of 0 becomes 1, as `new` must return a non-null pointer. When memory runs out the
// process ends here and no std::bad_alloc is thrown.
void* newBlock(size_t size, void* caller)
{
    noteAllocation(caller);
    void* block = __libc_malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        std::abort();
    }
    return block;
}
void* newAligned(size_t size, std::align_val_t alignment, void* caller)
{
    noteAllocation(caller);
    void* block = __libc_memalign(static_cast<size_t>(alignment), size == 0 ? 1 : size);
    if (block == nullptr) {
        std::abort();
    }
    return block;
}
}  // namespace

__attribute__((visibility("default"))) void* operator new(size_t size)
{
    return newBlock(size, __builtin_return_address(0));
}
__attribute__((visibility("default"))) void* operator new[](size_t size)
{
    return newBlock(size, __builtin_return_address(0));
}
// The nothrow forms can't use newBlock, which aborts on failure: their callers expect a null
// pointer instead.
__attribute__((visibility("default"))) void* operator new(size_t size,
                                                          const std::nothrow_t&) noexcept
{
    noteAllocation(__builtin_return_address(0));
    return __libc_malloc(size == 0 ? 1 : size);
}
__attribute__((visibility("default"))) void* operator new[](size_t size,
                                                            const std::nothrow_t&) noexcept
{
    noteAllocation(__builtin_return_address(0));
    return __libc_malloc(size == 0 ? 1 : size);
}
__attribute__((visibility("default"))) void* operator new(size_t size, std::align_val_t alignment)
{
    return newAligned(size, alignment, __builtin_return_address(0));
}
__attribute__((visibility("default"))) void* operator new[](size_t size, std::align_val_t alignment)
{
    return newAligned(size, alignment, __builtin_return_address(0));
}
__attribute__((visibility("default"))) void* operator new(size_t size, std::align_val_t alignment,
                                                          const std::nothrow_t&) noexcept
{
    noteAllocation(__builtin_return_address(0));
    return __libc_memalign(static_cast<size_t>(alignment), size == 0 ? 1 : size);
}
__attribute__((visibility("default"))) void* operator new[](size_t size, std::align_val_t alignment,
                                                            const std::nothrow_t&) noexcept
{
    noteAllocation(__builtin_return_address(0));
    return __libc_memalign(static_cast<size_t>(alignment), size == 0 ? 1 : size);
}

// Every form of delete ends in __libc_free, which takes blocks of both __libc_malloc and
// __libc_memalign, so the size and alignment arguments are not needed. Releases are not counted.
__attribute__((visibility("default"))) void operator delete(void* block) noexcept
{
    __libc_free(block);
}
__attribute__((visibility("default"))) void operator delete[](void* block) noexcept
{
    __libc_free(block);
}
__attribute__((visibility("default"))) void operator delete(void* block, size_t) noexcept
{
    __libc_free(block);
}
__attribute__((visibility("default"))) void operator delete[](void* block, size_t) noexcept
{
    __libc_free(block);
}
__attribute__((visibility("default"))) void operator delete(void* block,
                                                            const std::nothrow_t&) noexcept
{
    __libc_free(block);
}
__attribute__((visibility("default"))) void operator delete[](void* block,
                                                              const std::nothrow_t&) noexcept
{
    __libc_free(block);
}
__attribute__((visibility("default"))) void operator delete(void* block, std::align_val_t) noexcept
{
    __libc_free(block);
}
__attribute__((visibility("default"))) void operator delete[](void* block,
                                                              std::align_val_t) noexcept
{
    __libc_free(block);
}
__attribute__((visibility("default"))) void operator delete(void* block, size_t,
                                                            std::align_val_t) noexcept
{
    __libc_free(block);
}
__attribute__((visibility("default"))) void operator delete[](void* block, size_t,
                                                              std::align_val_t) noexcept
{
    __libc_free(block);
}
__attribute__((visibility("default"))) void operator delete(void* block, std::align_val_t,
                                                            const std::nothrow_t&) noexcept
{
    __libc_free(block);
}
__attribute__((visibility("default"))) void operator delete[](void* block, std::align_val_t,
                                                              const std::nothrow_t&) noexcept
{
    __libc_free(block);
}
