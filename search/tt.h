// The transposition table: a table of 16-byte entries, four candidate slots
// per key, dated so that earlier searches' entries go first. Owned by whoever
// runs the searches and handed to each of them.
#pragma once

#include <cstdint>

// Byte layout of one entry (16 bytes):
//   0-3   key_low     low half of the position key; also selects the home slot
//   4-7   key_high    high half
//   8-9   move        best move or refutation, 0 if none
//   10    depth       remaining depth of the search that produced the value
//   11    date_bound  date 0..15 in the high nibble, bound code in the low two bits
//   12-13 value       mate scores relative to the stored position
//   14-15 reserved    written as 0, never read
struct HashEntry {
    std::uint32_t key_low;
    std::uint32_t key_high;
    std::uint16_t move;
    std::uint8_t depth;
    std::uint8_t date_bound;
    std::int16_t value;
    std::uint16_t reserved;
};
static_assert(sizeof(HashEntry) == 16);

inline constexpr int HASH_DATES = 16;
inline constexpr int HASH_SLOTS_PER_KEY = 4;
inline constexpr int HASH_MIN_MEGABYTES = 1;
inline constexpr int HASH_MAX_MEGABYTES = 1024;

struct HashTable {
    HashEntry* entries;  // null until allocated
    int size;            // home slots + 3, so the last home slot has its three neighbours
    int mask;            // home slots - 1
    int date;
    int age[HASH_DATES];  // age[d] = (date - d) mod 16
    int used;             // entries stamped with the current date during this search
    // The block the allocation returned; entries starts at its first 64-byte
    // boundary, so that a run of four entries from a home slot divisible by
    // four fills one cache line and any other run spans two adjacent lines.
    void* block;
};

// No memory, size, mask, date and statistics 0; frees a table it had.
void hash_reset_empty(HashTable& table);
// Allocates megabytes (clamped to 1..1024) the first time only: a table that
// has memory keeps it and its size.
void hash_alloc(HashTable& table, int megabytes);
// Home slots for a size in megabytes, after clamping.
int hash_home_slots(int megabytes);
void hash_new_search(HashTable& table, int date);
// Every entry zeroed, date 0, used 0: the state right after allocation.
void hash_clear(HashTable& table);

// Asks the processor to fetch the (at most two) cache lines of a key's four
// slots ahead of its probe; changes nothing.
inline void hash_prefetch(const HashTable& table, std::uint32_t key_low) {
    const HashEntry* slot = &table.entries[key_low & static_cast<std::uint32_t>(table.mask)];
    __builtin_prefetch(slot);
    __builtin_prefetch(slot + HASH_SLOTS_PER_KEY - 1);
}

bool hash_probe(const HashTable& table, std::uint32_t key_low, std::uint32_t key_high, int& move, int& depth,
                int& bound, int& value);
void hash_store(HashTable& table, std::uint32_t key_low, std::uint32_t key_high, int move, int depth, int bound,
                int value);

// The hashfull figure: per mille of the entries stamped in this search.
double hash_full_per_mille(const HashTable& table);
