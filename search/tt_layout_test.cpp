// The table's memory: entries start on a cache line, so the four slots of a
// key span at most two adjacent lines, or exactly one with whole lines; the
// prefetch changes no entry.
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

// The slot that holds key's entry, or -1.
int slot_of(const HashTable& t, std::uint64_t key) {
    for (int i = 0; i < t.size; i++)
        if ((t.entries[i].check ^ t.entries[i].data) == key && t.entries[i].data != 0) return i;
    return -1;
}

TEST(HashTableLayout, WholeLinesKeepEachKeysSlotsInItsCacheLine) {
    search_test_start();
    HashTable& t = table();
    // Home slots in every position of a line, the table's last one among them.
    const std::uint32_t homes[] = {
        0, 1, 2, 3, 4097, 4098, static_cast<std::uint32_t>(t.mask) - 1, static_cast<std::uint32_t>(t.mask)};
    for (const bool whole : {true, false}) {
        hash_clear(t);
        hash_use_whole_lines(t, whole);
        std::uint64_t n = 1;
        for (const std::uint32_t home : homes) {
            // Five keys of one home: the fifth replaces one of the first four.
            for (int k = 0; k < 5; k++, n++) {
                const std::uint64_t key = n << 32 | home;
                hash_store(t, key, 0x100 + k, 1 + k, BOUND_EXACT, k);
                const int slot = slot_of(t, key);
                ASSERT_GE(slot, 0) << home;
                const int first = whole ? static_cast<int>(home & ~3u) : static_cast<int>(home);
                EXPECT_GE(slot, first) << home;
                EXPECT_LT(slot, first + HASH_SLOTS_PER_KEY) << home;
                if (whole) {
                    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&t.entries[slot]) / CACHE_LINE,
                              reinterpret_cast<std::uintptr_t>(&t.entries[first]) / CACHE_LINE);
                }
                int move, depth, bound, value;
                ASSERT_TRUE(hash_probe(t, key, move, depth, bound, value));
                EXPECT_EQ(move, 0x100 + k);
                EXPECT_EQ(value, k);
            }
        }
    }
    hash_use_whole_lines(t, false);
    hash_clear(t);
}

// Classic keeps its slots (its searches are fixed node for node); Modern
// takes whole lines unless its switch says no.
TEST(HashTableLayout, EachSearchTakesItsModesLayout) {
    struct Case {
        PlayingMode mode;
        bool table_lines;
        bool whole;
    };
    const Case cases[] = {{PlayingMode::MODERN, true, true},
                          {PlayingMode::CLASSIC, true, false},
                          {PlayingMode::MODERN, false, false},
                          {PlayingMode::MODERN, true, true}};
    search_test_start();
    const auto mask = static_cast<std::uint32_t>(table().mask);
    for (const Case& c : cases) {
        test_settings().mode = c.mode;
        test_settings().modern.table_lines = c.table_lines;
        search_position("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 3);
        EXPECT_EQ(table().first_mask, c.whole ? mask & ~3u : mask);
    }
    search_test_start();
}

}  // namespace
