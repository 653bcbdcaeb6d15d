// The transposition table: sizing, dated replacement, probe and store.
#include "search/tt.h"

#include <cstdlib>
#include <cstring>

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

int entry_date(const HashEntry& entry) { return entry.date_bound >> DATE_SHIFT; }
int entry_bound(const HashEntry& entry) { return entry.date_bound & BOUND_BITS; }

std::uint8_t stamp(const HashTable& table, int bound) {
    return static_cast<std::uint8_t>(table.date << DATE_SHIFT | bound);
}

}  // namespace

void hash_reset_empty(HashTable& table) {
    std::free(table.block);
    table.block = nullptr;
    table.entries = nullptr;
    table.size = 0;
    table.mask = 0;
    table.used = 0;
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

void hash_alloc(HashTable& table, int megabytes) {
    if (table.entries != nullptr) return;
    const int home_slots = hash_home_slots(megabytes);
    table.size = home_slots + HASH_SLOTS_PER_KEY - 1;
    table.mask = home_slots - 1;
    // Zero-filled from the start: clearing a large table by hand before the
    // first search would spend the first move's time (about a second for
    // 1024 MB); untouched zero pages cost nothing until the search uses them.
    table.block = my_calloc(static_cast<std::size_t>(table.size) * sizeof(HashEntry) + CACHE_LINE - 1);
    const auto address = reinterpret_cast<std::uintptr_t>(table.block);
    table.entries = reinterpret_cast<HashEntry*>((address + CACHE_LINE - 1) & ~(std::uintptr_t{CACHE_LINE} - 1));
    hash_new_search(table, 0);
}

void hash_clear(HashTable& table) {
    if (table.entries != nullptr)
        std::memset(table.entries, 0, static_cast<std::size_t>(table.size) * sizeof(HashEntry));
    hash_new_search(table, 0);
}

void hash_new_search(HashTable& table, int date) {
    table.date = date;
    for (int d = 0; d < HASH_DATES; d++) table.age[d] = (date - d + HASH_DATES) % HASH_DATES;
    table.used = 0;
}

bool hash_probe(const HashTable& table, std::uint32_t key_low, std::uint32_t key_high, int& move, int& depth,
                int& bound, int& value) {
    const HashEntry* slot = &table.entries[key_low & static_cast<std::uint32_t>(table.mask)];
    for (int i = 0; i < HASH_SLOTS_PER_KEY; i++, slot++) {
        if (slot->key_low == key_low && slot->key_high == key_high) {
            move = slot->move;
            depth = slot->depth;
            bound = entry_bound(*slot);
            value = slot->value;
            return true;
        }
    }
    return false;
}

void hash_store(HashTable& table, std::uint32_t key_low, std::uint32_t key_high, int move, int depth, int bound,
                int value) {
    HashEntry* first = &table.entries[key_low & static_cast<std::uint32_t>(table.mask)];
    for (int i = 0; i < HASH_SLOTS_PER_KEY; i++) {
        HashEntry& slot = first[i];
        if (slot.key_low != key_low || slot.key_high != key_high) continue;
        if (entry_date(slot) != table.date) table.used++;
        if (slot.depth > depth) {
            // A deeper result stays; it only gains a move and the current date.
            if (slot.move == 0) slot.move = static_cast<std::uint16_t>(move);
            slot.date_bound = stamp(table, entry_bound(slot));
            return;
        }
        if (move != 0) slot.move = static_cast<std::uint16_t>(move);
        slot.depth = static_cast<std::uint8_t>(depth);
        slot.date_bound = stamp(table, bound);
        slot.value = static_cast<std::int16_t>(value);
        slot.reserved = 0;
        return;
    }

    // Oldest first, then shallowest, then upper before lower before exact.
    HashEntry* victim = first;
    int victim_score = -1;
    for (int i = 0; i < HASH_SLOTS_PER_KEY; i++) {
        const HashEntry& slot = first[i];
        const int score = (table.age[entry_date(slot)] * AGE_WEIGHT - slot.depth) * DEPTH_WEIGHT - entry_bound(slot);
        if (i == 0 || score > victim_score) {
            victim = &first[i];
            victim_score = score;
        }
    }
    if (entry_date(*victim) != table.date) table.used++;
    victim->key_low = key_low;
    victim->key_high = key_high;
    victim->move = static_cast<std::uint16_t>(move);
    victim->depth = static_cast<std::uint8_t>(depth);
    victim->date_bound = stamp(table, bound);
    victim->value = static_cast<std::int16_t>(value);
    victim->reserved = 0;
}

double hash_full_per_mille(const HashTable& table) {
    if (table.size == 0) return 0.0;
    return static_cast<double>(table.used) / static_cast<double>(table.size) * PER_MILLE;
}
