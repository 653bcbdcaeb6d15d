// The transposition table: sizing from "Hash", dated replacement, probe and store.
#include "search/tt.h"

#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "shell/options.h"

HashTable hash_table;

namespace {

constexpr std::size_t MEGABYTE = std::size_t{1} << 20;
constexpr int DATE_SHIFT = 4;
constexpr int BOUND_BITS = 3;
constexpr int AGE_WEIGHT = 256;  // one search of age outweighs any depth
constexpr int DEPTH_WEIGHT = 4;  // one ply of depth outweighs any bound
constexpr double PER_MILLE = 1000.0;

bool hash_allocated = false;
// The block my_malloc returned; entries starts at its first 64-byte boundary,
// so that a run of four entries from a home slot divisible by four fills one
// cache line and any other run spans two adjacent lines.
void* hash_block = nullptr;
constexpr std::size_t CACHE_LINE = 64;

int clamp_megabytes(int megabytes) {
    if (megabytes < HASH_MIN_MEGABYTES) return HASH_MIN_MEGABYTES;
    if (megabytes > HASH_MAX_MEGABYTES) return HASH_MAX_MEGABYTES;
    return megabytes;
}

int entry_date(const HashEntry& entry) { return entry.date_bound >> DATE_SHIFT; }
int entry_bound(const HashEntry& entry) { return entry.date_bound & BOUND_BITS; }

std::uint8_t stamp(int bound) { return static_cast<std::uint8_t>(hash_table.date << DATE_SHIFT | bound); }

}  // namespace

void hash_reset_empty() {
    // Only start-up resets the table; a test binary that runs start-up twice
    // must not lose the first table.
    std::free(hash_block);
    hash_block = nullptr;
    hash_table.entries = nullptr;
    hash_table.size = 0;
    hash_table.mask = 0;
    hash_table.used = 0;
    hash_new_search(0);
    hash_allocated = false;
}

int hash_home_slots(int megabytes) {
    // Out-of-range values would give no home slot at all, or overflow the size.
    const std::size_t bytes = static_cast<std::size_t>(clamp_megabytes(megabytes)) * MEGABYTE;
    std::size_t b = 1;
    while (b <= bytes) b *= 2;
    // The largest power of two not above bytes, in 16-byte entries.
    return static_cast<int>(b / (2 * sizeof(HashEntry)));
}

void hash_alloc() {
    if (hash_allocated) return;
    const int home_slots = hash_home_slots(option_int("Hash"));
    hash_table.size = home_slots + HASH_SLOTS_PER_KEY - 1;
    hash_table.mask = home_slots - 1;
    // Zero-filled from the start: clearing a large table by hand before the
    // first search would spend the first move's time (about a second for
    // 1024 MB); untouched zero pages cost nothing until the search uses them.
    hash_block = my_calloc(static_cast<std::size_t>(hash_table.size) * sizeof(HashEntry) + CACHE_LINE - 1);
    const auto address = reinterpret_cast<std::uintptr_t>(hash_block);
    hash_table.entries = reinterpret_cast<HashEntry*>((address + CACHE_LINE - 1) & ~(std::uintptr_t{CACHE_LINE} - 1));
    hash_allocated = true;
    hash_new_search(0);
}

void hash_clear() {
    if (hash_table.entries != nullptr)
        std::memset(hash_table.entries, 0, static_cast<std::size_t>(hash_table.size) * sizeof(HashEntry));
    hash_new_search(0);
}

void hash_new_search(int date) {
    hash_table.date = date;
    for (int d = 0; d < HASH_DATES; d++) hash_table.age[d] = (date - d + HASH_DATES) % HASH_DATES;
    hash_table.used = 0;
}

bool hash_probe(std::uint32_t key_low, std::uint32_t key_high, int& move, int& depth, int& bound, int& value) {
    const HashEntry* slot = &hash_table.entries[key_low & static_cast<std::uint32_t>(hash_table.mask)];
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

void hash_store(std::uint32_t key_low, std::uint32_t key_high, int move, int depth, int bound, int value) {
    HashEntry* first = &hash_table.entries[key_low & static_cast<std::uint32_t>(hash_table.mask)];
    for (int i = 0; i < HASH_SLOTS_PER_KEY; i++) {
        HashEntry& slot = first[i];
        if (slot.key_low != key_low || slot.key_high != key_high) continue;
        if (entry_date(slot) != hash_table.date) hash_table.used++;
        if (slot.depth > depth) {
            // A deeper result stays; it only gains a move and the current date.
            if (slot.move == 0) slot.move = static_cast<std::uint16_t>(move);
            slot.date_bound = stamp(entry_bound(slot));
            return;
        }
        if (move != 0) slot.move = static_cast<std::uint16_t>(move);
        slot.depth = static_cast<std::uint8_t>(depth);
        slot.date_bound = stamp(bound);
        slot.value = static_cast<std::int16_t>(value);
        slot.reserved = 0;
        return;
    }

    // Oldest first, then shallowest, then upper before lower before exact.
    HashEntry* victim = first;
    int victim_score = -1;
    for (int i = 0; i < HASH_SLOTS_PER_KEY; i++) {
        const HashEntry& slot = first[i];
        const int score =
            (hash_table.age[entry_date(slot)] * AGE_WEIGHT - slot.depth) * DEPTH_WEIGHT - entry_bound(slot);
        if (i == 0 || score > victim_score) {
            victim = &first[i];
            victim_score = score;
        }
    }
    if (entry_date(*victim) != hash_table.date) hash_table.used++;
    victim->key_low = key_low;
    victim->key_high = key_high;
    victim->move = static_cast<std::uint16_t>(move);
    victim->depth = static_cast<std::uint8_t>(depth);
    victim->date_bound = stamp(bound);
    victim->value = static_cast<std::int16_t>(value);
    victim->reserved = 0;
}

double hash_full_per_mille() {
    if (hash_table.size == 0) return 0.0;
    return static_cast<double>(hash_table.used) / static_cast<double>(hash_table.size) * PER_MILLE;
}
