// The transposition table: sizing, dated replacement, probe and store.
#include "search/tt.h"

#include <cstdlib>
#include <cstring>

#include "base/invariant.h"
#include "base/memory.h"

namespace {

constexpr std::size_t MEGABYTE = std::size_t{1} << 20;
constexpr int DATE_SHIFT = 4;
constexpr int BOUND_BITS = 3;
constexpr int AGE_WEIGHT = 256;  // one search of age outweighs any depth
constexpr int DEPTH_WEIGHT = 4;  // one ply of depth outweighs any bound
constexpr double PER_MILLE = 1000.0;

constexpr std::size_t CACHE_LINE = 64;

int clamp_megabytes(int megabytes) {
    if (megabytes < HASH_MIN_MEGABYTES) return HASH_MIN_MEGABYTES;
    if (megabytes > HASH_MAX_MEGABYTES) return HASH_MAX_MEGABYTES;
    return megabytes;
}

int date_of(int date_bound) { return date_bound >> DATE_SHIFT; }

int stamp(const HashTable& table, int bound) { return table.date << DATE_SHIFT | bound; }

// The check word goes with the data word it was computed from.
void write_entry(HashEntry& slot, std::uint64_t key, std::uint64_t data) {
    hash_word_store(slot.data, data);
    hash_word_store(slot.check, key ^ data);
}

}  // namespace

void hash_reset_empty(HashTable& table) {
    std::free(table.block);
    table.block = nullptr;
    table.entries = nullptr;
    table.size = 0;
    table.mask = 0;
    table.first_mask = 0;
    hash_new_search(table, 0);
}

int hash_home_slots(int megabytes) {
    // Out-of-range values would give no home slot at all, or overflow the size.
    const std::size_t bytes = static_cast<std::size_t>(clamp_megabytes(megabytes)) * MEGABYTE;
    std::size_t b = 1;
    while (b <= bytes) b *= 2;
    // The largest power of two not above bytes, in 16-byte entries.
    return static_cast<int>(b / (2 * sizeof(HashEntry)));
}

namespace {

// A table of that many home slots, the last ones' overflow slots and room to
// align the entries on a cache line.
std::size_t block_bytes(int home_slots) {
    return static_cast<std::size_t>(home_slots + HASH_SLOTS_PER_KEY - 1) * sizeof(HashEntry) + CACHE_LINE - 1;
}

// Takes over a zero-filled block for home_slots slots: the state right after allocation.
void adopt_block(HashTable& table, void* block, int home_slots) {
    table.block = block;
    table.size = home_slots + HASH_SLOTS_PER_KEY - 1;
    table.mask = home_slots - 1;
    table.first_mask = static_cast<std::uint32_t>(table.mask);
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    table.entries = reinterpret_cast<HashEntry*>((address + CACHE_LINE - 1) & ~(std::uintptr_t{CACHE_LINE} - 1));
    advise_large_pages(table.entries, static_cast<std::size_t>(table.size) * sizeof(HashEntry));
    hash_new_search(table, 0);
}

}  // namespace

void hash_alloc(HashTable& table, int megabytes) {
    if (table.entries != nullptr) return;
    const int home_slots = hash_home_slots(megabytes);
    // Zero-filled from the start: clearing a large table by hand before the
    // first search would spend the first move's time (about a second for
    // 1024 MB); untouched zero pages cost nothing until the search uses them.
    adopt_block(table, my_calloc(block_bytes(home_slots)), home_slots);
}

bool hash_resize(HashTable& table, int megabytes) {
    const int home_slots = hash_home_slots(megabytes);
    if (table.entries != nullptr && home_slots == table.mask + 1) return true;
    void* block = try_calloc(block_bytes(home_slots));
    if (block != nullptr) {
        std::free(table.block);
        adopt_block(table, block, home_slots);
        return true;
    }
    if (table.entries != nullptr) return false;
    // No table yet: the largest smaller one that can be had; the smallest
    // size failing too is fatal, as any allocation is.
    const int fewest = hash_home_slots(HASH_MIN_MEGABYTES);
    for (int slots = home_slots / 2; slots > fewest; slots /= 2) {
        block = try_calloc(block_bytes(slots));
        if (block != nullptr) {
            adopt_block(table, block, slots);
            return false;
        }
    }
    adopt_block(table, my_calloc(block_bytes(fewest)), fewest);
    return false;
}

int hash_megabytes(const HashTable& table) {
    if (table.entries == nullptr) return 0;
    return static_cast<int>(static_cast<std::size_t>(table.mask + 1) * sizeof(HashEntry) / MEGABYTE);
}

void hash_clear(HashTable& table) {
    // Only the pages the searches have used cost time: a 1024 MB table that
    // one short search has touched clears in a few milliseconds.
    if (table.entries != nullptr) memory_zero(table.entries, static_cast<std::size_t>(table.size) * sizeof(HashEntry));
    hash_new_search(table, 0);
    hash_use_whole_lines(table, false);
}

void hash_new_search(HashTable& table, int date) {
    table.date = date;
    for (int d = 0; d < HASH_DATES; d++) table.age[d] = (date - d + HASH_DATES) % HASH_DATES;
}

void hash_use_whole_lines(HashTable& table, bool whole_lines) {
    const auto mask = static_cast<std::uint32_t>(table.mask);
    table.first_mask = whole_lines ? mask & ~std::uint32_t{HASH_SLOTS_PER_KEY - 1} : mask;
}

bool hash_probe(const HashTable& table, std::uint64_t key, int& move, int& depth, int& bound, int& value) {
    KORVEL_INVARIANT(table.entries != nullptr && table.mask + HASH_SLOTS_PER_KEY <= table.size);
    HashEntry* slot = &table.entries[key & table.first_mask];
#pragma GCC unroll 4
    for (int i = 0; i < HASH_SLOTS_PER_KEY; i++, slot++) {
        const std::uint64_t data = hash_word_load(slot->data);
        if ((hash_word_load(slot->check) ^ data) != key) continue;
        const HashData fields = hash_unpack(data);
        move = fields.move;
        depth = fields.depth;
        bound = fields.date_bound & BOUND_BITS;
        value = fields.value;
        return true;
    }
    return false;
}

bool hash_store(HashTable& table, std::uint64_t key, int move, int depth, int bound, int value) {
    KORVEL_INVARIANT(table.entries != nullptr && table.mask + HASH_SLOTS_PER_KEY <= table.size);
    HashEntry* first = &table.entries[key & table.first_mask];
    std::uint64_t data[HASH_SLOTS_PER_KEY];
#pragma GCC unroll 4
    for (int i = 0; i < HASH_SLOTS_PER_KEY; i++) {
        HashEntry& slot = first[i];
        data[i] = hash_word_load(slot.data);
        if ((hash_word_load(slot.check) ^ data[i]) != key) continue;
        const HashData old = hash_unpack(data[i]);
        const bool newly_used = date_of(old.date_bound) != table.date;
        if (old.depth > depth) {
            // A deeper result stays; it only gains a move and the current date.
            write_entry(slot, key,
                        hash_pack(old.move == 0 ? move : old.move, old.depth, stamp(table, old.date_bound & BOUND_BITS),
                                  old.value));
        } else {
            write_entry(slot, key, hash_pack(move != 0 ? move : old.move, depth, stamp(table, bound), value));
        }
        return newly_used;
    }

    // Oldest first, then shallowest, then upper before lower before exact.
    int victim = 0;
    int victim_score = -1;
    for (int i = 0; i < HASH_SLOTS_PER_KEY; i++) {
        const HashData slot = hash_unpack(data[i]);
        const int score = (table.age[date_of(slot.date_bound)] * AGE_WEIGHT - slot.depth) * DEPTH_WEIGHT -
                          (slot.date_bound & BOUND_BITS);
        if (i == 0 || score > victim_score) {
            victim = i;
            victim_score = score;
        }
    }
    write_entry(first[victim], key, hash_pack(move, depth, stamp(table, bound), value));
    return date_of(hash_unpack(data[victim]).date_bound) != table.date;
}

double hash_full_per_mille(const HashTable& table, int used) {
    if (table.size == 0) return 0.0;
    // Threads that restamp one entry at the same moment may both count it.
    if (used > table.size) used = table.size;
    return static_cast<double>(used) / static_cast<double>(table.size) * PER_MILLE;
}
