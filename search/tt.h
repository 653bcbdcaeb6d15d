// The transposition table: a table of 16-byte entries, four candidate slots
// per key, dated so that earlier searches' entries go first. Owned by whoever
// runs the searches and handed to each of them; several threads may probe and
// store at once without a lock.
#pragma once

#include <atomic>
#include <cstdint>

// One entry is two 64-bit words, each read and written whole:
//   data   bytes 0-1 move (best move or refutation, 0 if none)
//          byte  2   depth (remaining depth of the search that produced the value)
//          byte  3   date_bound (date 0..15 in the high nibble, bound code in the low two bits)
//          bytes 4-5 value (mate scores relative to the stored position)
//          bytes 6-7 reserved, written as 0, never read
//   check  the 64-bit position key xor the data word
// A thread that reads the two words while another writes them may get one old
// and one new word; the key it recovers from them is then wrong, so the probe
// misses instead of using an entry that no store ever wrote. The low half of
// the key selects the home slot. An all-zero entry (never written) belongs to
// key 0 with all fields 0.
struct HashEntry {
    std::uint64_t check;
    std::uint64_t data;
};
static_assert(sizeof(HashEntry) == 16);

// The fields of an entry's data word.
struct HashData {
    int move;
    int depth;
    int date_bound;
    int value;
};

inline constexpr int HASH_DATES = 16;
inline constexpr int HASH_SLOTS_PER_KEY = 4;
inline constexpr int HASH_MIN_MEGABYTES = 1;
inline constexpr int HASH_MAX_MEGABYTES = 1024;

struct HashTable {
    HashEntry* entries;  // null until allocated
    int size;            // home slots + 3, so the last home slot has its three neighbours
    int mask;            // home slots - 1
    // The mask that picks a key's first slot: mask itself, or mask without
    // its low two bits when each key's four slots are to fill one cache line
    // (one memory fetch a probe instead of two for three keys in four).
    // Written only between searches.
    std::uint32_t first_mask;
    // Written only between searches, while no search thread runs.
    int date;
    int age[HASH_DATES];  // age[d] = (date - d) mod 16
    // The block the allocation returned; entries starts at its first 64-byte
    // boundary, so that a run of four entries from a home slot divisible by
    // four fills one cache line and any other run spans two adjacent lines.
    void* block;
};

// No memory, size, mask and date 0; frees a table it had.
void hash_reset_empty(HashTable& table);
// Allocates megabytes (clamped to 1..1024) the first time only: a table that
// has memory keeps it and its size.
void hash_alloc(HashTable& table, int megabytes);
// Home slots for a size in megabytes, after clamping.
int hash_home_slots(int megabytes);
// Gives the table the size for megabytes: a table of another size is
// replaced by a new, empty one, and one of that size is left as it is. False
// when the new one cannot be allocated: a table that had memory is then kept
// whole, and one that had none gets the largest smaller size there is memory
// for (1 MB failing too is fatal).
bool hash_resize(HashTable& table, int megabytes);
// The table's size in megabytes (0 without memory).
int hash_megabytes(const HashTable& table);
void hash_new_search(HashTable& table, int date);
// Whether each key's slots fill one cache line from the next probe on. Off
// after allocation and clearing; a change moves no entry, so entries stored the other way
// are found again only where the two ways share slots.
void hash_use_whole_lines(HashTable& table, bool whole_lines);
// Every entry zeroed, date 0, home slots: the state right after allocation.
void hash_clear(HashTable& table);

// Asks the processor to fetch the (at most two) cache lines of a key's four
// slots ahead of its probe; changes nothing.
inline void hash_prefetch(const HashTable& table, std::uint64_t key) {
    const HashEntry* slot = &table.entries[key & table.first_mask];
    __builtin_prefetch(slot);
    __builtin_prefetch(slot + HASH_SLOTS_PER_KEY - 1);
}

// The two words of an entry as one thread sees them; relaxed, because the
// key check, not the order of the words, tells a whole entry from a torn one.
inline std::uint64_t hash_word_load(std::uint64_t& word) {
    return std::atomic_ref<std::uint64_t>(word).load(std::memory_order_relaxed);
}
inline void hash_word_store(std::uint64_t& word, std::uint64_t value) {
    std::atomic_ref<std::uint64_t>(word).store(value, std::memory_order_relaxed);
}

inline HashData hash_unpack(std::uint64_t data) {
    return {static_cast<int>(data & 0xFFFF), static_cast<int>(data >> 16 & 0xFF), static_cast<int>(data >> 24 & 0xFF),
            static_cast<int>(static_cast<std::int16_t>(data >> 32 & 0xFFFF))};
}
inline std::uint64_t hash_pack(int move, int depth, int date_bound, int value) {
    return static_cast<std::uint64_t>(static_cast<std::uint16_t>(move)) |
           static_cast<std::uint64_t>(static_cast<std::uint8_t>(depth)) << 16 |
           static_cast<std::uint64_t>(static_cast<std::uint8_t>(date_bound)) << 24 |
           static_cast<std::uint64_t>(static_cast<std::uint16_t>(value)) << 32;
}

bool hash_probe(const HashTable& table, std::uint64_t key, int& move, int& depth, int& bound, int& value);
// Returns whether the entry it wrote carried an earlier date (or none): such
// entries are the numerator of the hashfull figure, counted by each searching
// thread for itself.
bool hash_store(HashTable& table, std::uint64_t key, int move, int depth, int bound, int value);

// The hashfull figure: per mille of the entries that the searches counted as
// newly stamped (used) since the date last advanced.
double hash_full_per_mille(const HashTable& table, int used);
