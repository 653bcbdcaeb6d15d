// Allocation that ends the process with a message when memory runs out.
#include "base/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/fatal_error.h"

void* my_malloc(std::size_t size) {
    // malloc(0) may legitimately return null; ask for one byte instead so that
    // null always means failure.
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr) fatal_error("my_malloc(): malloc(): %s\n", std::strerror(errno));
    return memory;
}

void* try_calloc(std::size_t size) { return std::calloc(size == 0 ? 1 : size, 1); }

void* my_calloc(std::size_t size) {
    void* memory = std::calloc(size == 0 ? 1 : size, 1);
    if (memory == nullptr) fatal_error("my_malloc(): malloc(): %s\n", std::strerror(errno));
    return memory;
}

namespace {

// Pages looked at per residency query: 16 MB of 4 kB pages.
constexpr std::size_t PAGES_PER_QUERY = 4096;
// Rough costs in nanoseconds, to choose how to zero a run of pages: writing
// a page in memory, writing one that is not (a page fault), giving one in
// memory back, and one system call.
constexpr std::size_t WRITE_COST = 60;
constexpr std::size_t FAULT_COST = 1600;
constexpr std::size_t GIVE_BACK_COST = 350;
constexpr std::size_t CALL_COST = 1000;

// Zeroes the whole pages [begin, end) a run at a time, each in the cheapest
// of three ways: written over whole; given back whole (one call, whose cost
// follows the pages in memory); or its pages in memory written and the
// stretches between them given back. False when the system refuses.
bool zero_pages(char* begin, char* end, std::size_t page) {
    unsigned char resident[PAGES_PER_QUERY];
    for (char* run = begin; run < end; run += PAGES_PER_QUERY * page) {
        const std::size_t left = static_cast<std::size_t>(end - run);
        const std::size_t bytes = left < PAGES_PER_QUERY * page ? left : PAGES_PER_QUERY * page;
        const std::size_t pages = bytes / page;
        if (mincore(run, bytes, resident) != 0) return false;
        std::size_t in_memory = 0, gaps = 0;
        for (std::size_t i = 0; i < pages; i++) {
            const bool here = (resident[i] & 1) != 0;
            in_memory += here;
            gaps += !here && (i == 0 || (resident[i - 1] & 1) != 0);
        }
        const std::size_t write_all = in_memory * WRITE_COST + (pages - in_memory) * FAULT_COST;
        const std::size_t give_all = in_memory * GIVE_BACK_COST + CALL_COST;
        const std::size_t by_gaps = in_memory * WRITE_COST + gaps * CALL_COST;
        if (write_all <= give_all && write_all <= by_gaps) {
            std::memset(run, 0, bytes);
        } else if (give_all <= by_gaps) {
            if (madvise(run, bytes, MADV_DONTNEED) != 0) std::memset(run, 0, bytes);
        } else {
            for (std::size_t i = 0; i < pages;) {
                const bool here = (resident[i] & 1) != 0;
                std::size_t j = i;
                while (j < pages && ((resident[j] & 1) != 0) == here) j++;
                char* const from = run + i * page;
                const std::size_t length = (j - i) * page;
                if (here || madvise(from, length, MADV_DONTNEED) != 0) std::memset(from, 0, length);
                i = j;
            }
        }
    }
    return true;
}

}  // namespace

void advise_large_pages(void* memory, std::size_t size) {
#ifdef MADV_HUGEPAGE
    // Only whole large pages inside the block can be given.
    constexpr std::uintptr_t LARGE_PAGE = std::uintptr_t{2} << 20;
    const auto begin = (reinterpret_cast<std::uintptr_t>(memory) + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(memory) + size) & ~(LARGE_PAGE - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)memory;
    (void)size;
#endif
}

void memory_zero(void* memory, std::size_t size) {
    char* const start = static_cast<char*>(memory);
    const long page_size = sysconf(_SC_PAGESIZE);
    const std::size_t page = page_size > 0 ? static_cast<std::size_t>(page_size) : 0;
    if (page == 0 || size < 2 * page) {
        std::memset(start, 0, size);
        return;
    }
    // Whole pages inside the block; the pieces at its two ends by hand.
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    char* const first = start + (page - address % page) % page;
    char* const last = start + (address + size) / page * page - address;
    std::memset(start, 0, static_cast<std::size_t>(first - start));
    std::memset(last, 0, static_cast<std::size_t>(start + size - last));
    if (!zero_pages(first, last, page)) std::memset(first, 0, static_cast<std::size_t>(last - first));
}
