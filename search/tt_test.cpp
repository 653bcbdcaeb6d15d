// The transposition table: sizing, the same-key rules, the replacement score
// and the hashfull count.
#include "search/tt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "testing/search_support.h"

namespace {

// The test process's table, as search_test_start leaves it.
HashTable& table() { return test_search().table; }

struct Probe {
    bool found;
    int move, depth, bound, value;
};

std::uint64_t key_of(std::uint32_t low, std::uint32_t high) { return static_cast<std::uint64_t>(high) << 32 | low; }

Probe probe(std::uint32_t low, std::uint32_t high) {
    Probe p{false, -1, -1, -1, -1};
    p.found = hash_probe(table(), key_of(low, high), p.move, p.depth, p.bound, p.value);
    return p;
}

// The newly stamped entries of the stores since the last reset, as a search counts them.
int used = 0;

void store(std::uint32_t low, std::uint32_t high, int move, int depth, int bound, int value) {
    used += hash_store(table(), key_of(low, high), move, depth, bound, value);
}

void new_search(int date) {
    hash_new_search(table(), date);
    used = 0;
}

int slot_of(std::uint32_t low, std::uint32_t high) {
    for (int i = 0; i < table().size; i++) {
        const HashEntry& entry = table().entries[i];
        if ((entry.check ^ entry.data) == key_of(low, high)) return i;
    }
    return -1;
}

int date_in_slot(int slot) { return hash_unpack(table().entries[slot].data).date_bound >> 4; }

class HashTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        search_test_start();
        used = 0;
    }
};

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
    hash_alloc(table(), option_int(test_search().options, OptionId::HASH));
    EXPECT_EQ(table().size, (1 << 20) + 3);

    const std::uint32_t low = 0xFFFFFFFFu;
    for (std::uint32_t high = 1; high <= 4; high++) store(low, high, 100 + high, 5, BOUND_EXACT, 0);
    for (std::uint32_t high = 1; high <= 4; high++) {
        EXPECT_EQ(slot_of(low, high), (1 << 20) - 1 + static_cast<int>(high) - 1);
        EXPECT_TRUE(probe(low, high).found);
    }
}

TEST_F(HashTableTest, ProbeReturnsStoredFieldsAndMissLeavesOutputs) {
    new_search(1);
    store(0x1234, 0xABCD, 0x0ABC, 7, BOUND_LOWER, -29990);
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
    new_search(1);
    // Deeper first, shallower second: the deeper result stays, date refreshed,
    // a move filled in only where there was none.
    store(10, 1, 0, 5, BOUND_LOWER, 40);
    new_search(2);
    store(10, 1, 77, 3, BOUND_UPPER, -10);
    Probe p = probe(10, 1);
    EXPECT_EQ(p.depth, 5);
    EXPECT_EQ(p.bound, BOUND_LOWER);
    EXPECT_EQ(p.value, 40);
    EXPECT_EQ(p.move, 77);
    EXPECT_EQ(date_in_slot(slot_of(10, 1)), 2);
    EXPECT_EQ(used, 1);
    store(10, 1, 88, 3, BOUND_UPPER, -10);
    EXPECT_EQ(probe(10, 1).move, 77);

    // Shallower first, deeper second without a move: the first move stays,
    // depth, bound and value are the new ones.
    store(20, 1, 55, 3, BOUND_LOWER, 12);
    store(20, 1, 0, 5, BOUND_EXACT, 30);
    p = probe(20, 1);
    EXPECT_EQ(p.move, 55);
    EXPECT_EQ(p.depth, 5);
    EXPECT_EQ(p.bound, BOUND_EXACT);
    EXPECT_EQ(p.value, 30);
    // Equal depth with a move replaces the move too.
    store(20, 1, 66, 5, BOUND_UPPER, 9);
    p = probe(20, 1);
    EXPECT_EQ(p.move, 66);
    EXPECT_EQ(p.bound, BOUND_UPPER);
}

TEST_F(HashTableTest, ReplacementPrefersOldThenShallowThenUpperBounds) {
    new_search(3);
    const std::uint32_t home = 40;
    // Four current entries filling slots 40..43: depths 7, 2, 2, 9 with bounds 3, 3, 1, 1.
    const int depths[] = {7, 2, 2, 9};
    const int bounds[] = {BOUND_EXACT, BOUND_EXACT, BOUND_UPPER, BOUND_UPPER};
    for (int i = 0; i < 4; i++) {
        store(home, 100 + i, 1, depths[i], bounds[i], 0);
        ASSERT_EQ(slot_of(home, 100 + i), static_cast<int>(home) + i);
    }
    store(home, 999, 1, 4, BOUND_EXACT, 0);
    EXPECT_EQ(slot_of(home, 999), static_cast<int>(home) + 2);
    EXPECT_FALSE(probe(home, 102).found);

    // A deep entry of the previous search goes before a shallow current one.
    hash_clear(table());
    new_search(4);
    store(home, 1, 1, 20, BOUND_EXACT, 0);
    new_search(5);
    store(home, 2, 1, 1, BOUND_EXACT, 0);
    store(home, 3, 1, 1, BOUND_EXACT, 0);
    store(home, 4, 1, 1, BOUND_EXACT, 0);
    store(home, 5, 1, 1, BOUND_EXACT, 0);
    EXPECT_FALSE(probe(home, 1).found);
    EXPECT_TRUE(probe(home, 2).found);
    EXPECT_EQ(slot_of(home, 5), static_cast<int>(home));
}

TEST_F(HashTableTest, DatesWrapAndAgesCountBack) {
    new_search(2);
    EXPECT_EQ(table().age[2], 0);
    EXPECT_EQ(table().age[1], 1);
    EXPECT_EQ(table().age[3], 15);
    // An entry written 16 searches ago counts as current again.
    store(7, 7, 1, 3, BOUND_EXACT, 0);
    for (int i = 1; i <= 16; i++) new_search((2 + i) % HASH_DATES);
    store(7, 7, 1, 3, BOUND_EXACT, 0);
    EXPECT_EQ(used, 0);
}

TEST_F(HashTableTest, HashfullCountsOnlyEntriesOfTheCurrentSearch) {
    new_search(1);
    for (std::uint32_t k = 0; k < 1000; k++) store(k * 4, 1, 1, 1, BOUND_EXACT, 0);
    EXPECT_EQ(used, 1000);
    store(0, 1, 1, 2, BOUND_EXACT, 0);  // already stamped: not counted again
    EXPECT_EQ(used, 1000);
    EXPECT_NEAR(hash_full_per_mille(table(), used), 1000.0 * 1000 / table().size, 1e-9);

    new_search(2);
    EXPECT_EQ(used, 0);
    store(0, 1, 1, 2, BOUND_EXACT, 0);  // restamped
    store(8, 1, 1, 0, BOUND_EXACT, 0);  // restamped, though its depth stays
    EXPECT_EQ(used, 2);
}

}  // namespace

namespace {

// Two stores' words mixed in one slot, as a reader racing a writer may see
// them: the recovered key is wrong for both, so neither key finds the entry.
TEST_F(HashTableTest, TornEntriesMiss) {
    new_search(1);
    const std::uint32_t home = 64;
    store(home, 1, 0x111, 6, BOUND_EXACT, 25);
    const HashEntry first = table().entries[home];
    // The same key rewritten (a deeper result) and another key in the same slot.
    store(home, 1, 0x222, 8, BOUND_LOWER, -40);
    const HashEntry same_key = table().entries[home];
    hash_clear(table());
    new_search(1);
    store(home, 2, 0x333, 3, BOUND_UPPER, 7);
    const HashEntry other_key = table().entries[home];

    for (const HashEntry& newer : {same_key, other_key}) {
        for (int half : {0, 1}) {
            HashEntry& slot = table().entries[home];
            slot.check = half == 0 ? first.check : newer.check;
            slot.data = half == 0 ? newer.data : first.data;
            EXPECT_FALSE(probe(home, 1).found) << half;
            EXPECT_FALSE(probe(home, 2).found) << half;
        }
    }
    // Whole entries are found again.
    table().entries[home] = same_key;
    EXPECT_EQ(probe(home, 1).move, 0x222);
}

// Threads storing and probing the same few slots at once: every hit carries
// the fields that the stores of its own key wrote, never a mix of two keys.
// (Under ThreadSanitizer this also shows that the table's accesses do not race.)
TEST_F(HashTableTest, ConcurrentStoresNeverGiveAnotherKeysFields) {
    new_search(1);
    constexpr int THREADS = 4;
    constexpr int ROUNDS = 100000;
    constexpr std::uint32_t HOME = 256;
    constexpr int KEYS = 12;  // three times the candidate slots: constant replacement
    // Every store of a key writes the same fields, so the same-key rules keep them.
    auto fields_of = [](int k) { return Probe{true, 0x100 + k, 1 + k % 7, 1 + k % 3, -500 + 37 * k}; };
    std::atomic<int> wrong{0}, hits{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; t++) {
        threads.emplace_back([&, t] {
            std::uint32_t state = 12345u + static_cast<std::uint32_t>(t);
            for (int i = 0; i < ROUNDS; i++) {
                state = state * 1103515245u + 12345u;
                const int k = static_cast<int>(state >> 16) % KEYS;
                const std::uint64_t key = key_of(HOME, 0x9E3779B9u * static_cast<std::uint32_t>(k + 1));
                const Probe f = fields_of(k);
                if (state & 0x100) {
                    hash_store(table(), key, f.move, f.depth, f.bound, f.value);
                    continue;
                }
                int move, depth, bound, value;
                if (!hash_probe(table(), key, move, depth, bound, value)) continue;
                hits++;
                if (move != f.move || depth != f.depth || bound != f.bound || value != f.value) wrong++;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(hits.load(), 0);
}

}  // namespace
