// The table's memory: entries start on a cache line, so the four slots of a
// key span at most two adjacent lines; the prefetch changes no entry.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "search/tt.h"
#include "testing/search_support.h"

namespace {

// The test process's table, as search_test_start leaves it.
HashTable& table() { return test_search().table; }

constexpr std::uintptr_t CACHE_LINE = 64;

TEST(HashTableLayout, EntriesStartOnACacheLine) {
    search_test_start();
    ASSERT_NE(table().entries, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(table().entries) % CACHE_LINE, 0u);
    // The whole table is usable: the last slot keeps what is stored there.
    const std::uint32_t last_home = static_cast<std::uint32_t>(table().mask);
    const std::uint64_t key = std::uint64_t{7} << 32 | last_home;
    hash_store(table(), key, 0x123, 5, BOUND_EXACT, 42);
    int move, depth, bound, value;
    ASSERT_TRUE(hash_probe(table(), key, move, depth, bound, value));
    EXPECT_EQ(move, 0x123);
    EXPECT_EQ(value, 42);
}

TEST(HashTableLayout, PrefetchChangesNothing) {
    search_test_start();
    hash_store(table(), std::uint64_t{678} << 32 | 12345, 0x456, 3, BOUND_LOWER, -9);
    const std::size_t bytes = static_cast<std::size_t>(table().size) * sizeof(HashEntry);
    std::vector<unsigned char> before(bytes);
    std::memcpy(before.data(), table().entries, bytes);
    for (std::uint64_t key : {std::uint64_t{0}, std::uint64_t{12345}, ~std::uint64_t{0}, std::uint64_t(table().mask)})
        hash_prefetch(table(), key);
    EXPECT_EQ(std::memcmp(before.data(), table().entries, bytes), 0);
}

}  // namespace
