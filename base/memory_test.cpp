// memory_zero: every byte of the block zero afterwards, whatever mix of pages
// written, only read and never touched it holds, at any alignment, and the
// block as usable as before.
#include "base/memory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <random>

namespace {

bool all_zero(const unsigned char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; i++)
        if (bytes[i] != 0) return false;
    return true;
}

TEST(MemoryZero, EveryByteZeroWhateverPagesWereUsed) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::mt19937 random(7);
    // Below a page, a few pages, and past one residency query (16 MB).
    const std::size_t sizes[] = {1, page - 1, 3 * page + 5, 64 * page, (std::size_t{17} << 20) + 3 * page + 7};
    // The share of pages written, per thousand: none, some, most, all.
    const int written_per_mille[] = {0, 30, 500, 970, 1000};
    for (const std::size_t size : sizes) {
        for (const int share : written_per_mille) {
            SCOPED_TRACE(testing::Message() << size << " bytes, " << share << " per mille of pages written");
            auto* block = static_cast<unsigned char*>(my_calloc(size + 1));
            // Start off a page boundary, as the table's entries do.
            unsigned char* bytes = block + 1;
            volatile unsigned char sink = 0;
            for (std::size_t at = 0; at < size; at += page) {
                const int roll = static_cast<int>(random() % 1000);
                if (roll < share)
                    std::memset(bytes + at, 0xA5, size - at < page ? size - at : page);
                else if (roll % 2 == 0)
                    sink = sink + bytes[at];  // read only: the shared zero page
            }
            bytes[0] = 1;
            bytes[size - 1] = 1;
            memory_zero(bytes, size);
            EXPECT_TRUE(all_zero(bytes, size));
            // Still the caller's memory: written and read back.
            std::memset(bytes, 0x5A, size);
            EXPECT_EQ(bytes[size / 2], 0x5A);
            memory_zero(bytes, size);
            EXPECT_TRUE(all_zero(bytes, size));
            std::free(block);
        }
    }
}

}  // namespace
