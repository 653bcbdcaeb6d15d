// The transposition table: sizing, the same-key rules, the replacement score
// and the hashfull count.
#include "search/tt.h"

#include <gtest/gtest.h>

#include "search/search_test_support.h"

namespace {

// The test process's table, as search_test_start leaves it.
HashTable& table() { return test_search().table; }

class HashTableTest : public ::testing::Test {
protected:
    void SetUp() override { search_test_start(); }
};

struct Probe {
    bool found;
    int move, depth, bound, value;
};

Probe probe(std::uint32_t low, std::uint32_t high) {
    Probe p{false, -1, -1, -1, -1};
    p.found = hash_probe(table(), low, high, p.move, p.depth, p.bound, p.value);
    return p;
}

int slot_of(std::uint32_t low, std::uint32_t high) {
    for (int i = 0; i < table().size; i++) {
        if (table().entries[i].key_low == low && table().entries[i].key_high == high) return i;
    }
    return -1;
}

TEST(HashSizing, HomeSlotsFollowTheHashOptionClampedToItsRange) {
    struct Case {
        int megabytes;
        int home_slots;
    };
    const Case cases[] = {
        {1, 1 << 16},
        {16, 1 << 20},
        {1000, 1 << 25},
        {1024, 1 << 26},
        // Outside the advertised range: clamped rather than an empty or overflowing table.
        {0, 1 << 16},
        {-7, 1 << 16},
        {1025, 1 << 26},
        {4096, 1 << 26},
    };
    for (const Case& c : cases) EXPECT_EQ(hash_home_slots(c.megabytes), c.home_slots) << c.megabytes;
}

TEST_F(HashTableTest, DefaultTableHasFourCandidatesForTheLastHomeSlot) {
    EXPECT_EQ(table().mask, (1 << 20) - 1);
    EXPECT_EQ(table().size, (1 << 20) + 3);
    // Changing "Hash" later does not resize the table.
    set_option("Hash", "64");
    hash_alloc(table(), option_int("Hash"));
    EXPECT_EQ(table().size, (1 << 20) + 3);

    const std::uint32_t low = 0xFFFFFFFFu;
    for (std::uint32_t high = 1; high <= 4; high++) hash_store(table(), low, high, 100 + high, 5, BOUND_EXACT, 0);
    for (std::uint32_t high = 1; high <= 4; high++) {
        EXPECT_EQ(slot_of(low, high), (1 << 20) - 1 + static_cast<int>(high) - 1);
        EXPECT_TRUE(probe(low, high).found);
    }
}

TEST_F(HashTableTest, ProbeReturnsStoredFieldsAndMissLeavesOutputs) {
    hash_new_search(table(), 1);
    hash_store(table(), 0x1234, 0xABCD, 0x0ABC, 7, BOUND_LOWER, -29990);
    const Probe hit = probe(0x1234, 0xABCD);
    EXPECT_TRUE(hit.found);
    EXPECT_EQ(hit.move, 0x0ABC);
    EXPECT_EQ(hit.depth, 7);
    EXPECT_EQ(hit.bound, BOUND_LOWER);
    EXPECT_EQ(hit.value, -29990);
    // Same low half, other high half: a miss.
    const Probe miss = probe(0x1234, 0xABCE);
    EXPECT_FALSE(miss.found);
    EXPECT_EQ(miss.move, -1);
    EXPECT_EQ(miss.value, -1);
}

TEST_F(HashTableTest, SameKeyRules) {
    hash_new_search(table(), 1);
    // Deeper first, shallower second: the deeper result stays, date refreshed,
    // a move filled in only where there was none.
    hash_store(table(), 10, 1, 0, 5, BOUND_LOWER, 40);
    hash_new_search(table(), 2);
    hash_store(table(), 10, 1, 77, 3, BOUND_UPPER, -10);
    Probe p = probe(10, 1);
    EXPECT_EQ(p.depth, 5);
    EXPECT_EQ(p.bound, BOUND_LOWER);
    EXPECT_EQ(p.value, 40);
    EXPECT_EQ(p.move, 77);
    EXPECT_EQ(table().entries[slot_of(10, 1)].date_bound >> 4, 2);
    EXPECT_EQ(table().used, 1);
    hash_store(table(), 10, 1, 88, 3, BOUND_UPPER, -10);
    EXPECT_EQ(probe(10, 1).move, 77);

    // Shallower first, deeper second without a move: the first move stays,
    // depth, bound and value are the new ones.
    hash_store(table(), 20, 1, 55, 3, BOUND_LOWER, 12);
    hash_store(table(), 20, 1, 0, 5, BOUND_EXACT, 30);
    p = probe(20, 1);
    EXPECT_EQ(p.move, 55);
    EXPECT_EQ(p.depth, 5);
    EXPECT_EQ(p.bound, BOUND_EXACT);
    EXPECT_EQ(p.value, 30);
    // Equal depth with a move replaces the move too.
    hash_store(table(), 20, 1, 66, 5, BOUND_UPPER, 9);
    p = probe(20, 1);
    EXPECT_EQ(p.move, 66);
    EXPECT_EQ(p.bound, BOUND_UPPER);
}

TEST_F(HashTableTest, ReplacementPrefersOldThenShallowThenUpperBounds) {
    hash_new_search(table(), 3);
    const std::uint32_t home = 40;
    // Four current entries filling slots 40..43: depths 7, 2, 2, 9 with bounds 3, 3, 1, 1.
    const int depths[] = {7, 2, 2, 9};
    const int bounds[] = {BOUND_EXACT, BOUND_EXACT, BOUND_UPPER, BOUND_UPPER};
    for (int i = 0; i < 4; i++) {
        hash_store(table(), home, 100 + i, 1, depths[i], bounds[i], 0);
        ASSERT_EQ(slot_of(home, 100 + i), static_cast<int>(home) + i);
    }
    hash_store(table(), home, 999, 1, 4, BOUND_EXACT, 0);
    EXPECT_EQ(slot_of(home, 999), static_cast<int>(home) + 2);
    EXPECT_FALSE(probe(home, 102).found);

    // A deep entry of the previous search goes before a shallow current one.
    hash_clear(table());
    hash_new_search(table(), 4);
    hash_store(table(), home, 1, 1, 20, BOUND_EXACT, 0);
    hash_new_search(table(), 5);
    hash_store(table(), home, 2, 1, 1, BOUND_EXACT, 0);
    hash_store(table(), home, 3, 1, 1, BOUND_EXACT, 0);
    hash_store(table(), home, 4, 1, 1, BOUND_EXACT, 0);
    hash_store(table(), home, 5, 1, 1, BOUND_EXACT, 0);
    EXPECT_FALSE(probe(home, 1).found);
    EXPECT_TRUE(probe(home, 2).found);
    EXPECT_EQ(slot_of(home, 5), static_cast<int>(home));
}

TEST_F(HashTableTest, DatesWrapAndAgesCountBack) {
    hash_new_search(table(), 2);
    EXPECT_EQ(table().age[2], 0);
    EXPECT_EQ(table().age[1], 1);
    EXPECT_EQ(table().age[3], 15);
    // An entry written 16 searches ago counts as current again.
    hash_store(table(), 7, 7, 1, 3, BOUND_EXACT, 0);
    for (int i = 1; i <= 16; i++) hash_new_search(table(), (2 + i) % HASH_DATES);
    hash_store(table(), 7, 7, 1, 3, BOUND_EXACT, 0);
    EXPECT_EQ(table().used, 0);
}

TEST_F(HashTableTest, HashfullCountsOnlyEntriesOfTheCurrentSearch) {
    hash_new_search(table(), 1);
    for (std::uint32_t k = 0; k < 1000; k++) hash_store(table(), k * 4, 1, 1, 1, BOUND_EXACT, 0);
    EXPECT_EQ(table().used, 1000);
    hash_store(table(), 0, 1, 1, 2, BOUND_EXACT, 0);  // already stamped: not counted again
    EXPECT_EQ(table().used, 1000);
    EXPECT_NEAR(hash_full_per_mille(table()), 1000.0 * 1000 / table().size, 1e-9);

    hash_new_search(table(), 2);
    EXPECT_EQ(table().used, 0);
    hash_store(table(), 0, 1, 1, 2, BOUND_EXACT, 0);  // restamped
    hash_store(table(), 8, 1, 1, 0, BOUND_EXACT, 0);  // restamped, though its depth stays
    EXPECT_EQ(table().used, 2);
}

}  // namespace
