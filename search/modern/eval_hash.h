// Modern's evaluation hash: the static value of positions already evaluated,
// by their key, so that a position met again (a transposition, the next
// iteration, a re-search, the next move's search) skips the network and the
// hand-written value. One table per thread, kept like the other evaluation
// caches; what decides the value besides the position (the network, the
// decided-positions switch) is mixed into the key each entry is filed under.
#pragma once

#include <cstdint>
#include <cstring>

namespace modern {

inline constexpr int EVAL_HASH_SIZE = 1 << 16;  // entries, a power of two

struct EvalHashEntry {
    std::uint64_t key;  // the position's key mixed with the evaluation's; 0 empty
    std::int32_t value;
};

struct EvalHash {
    EvalHashEntry entries[EVAL_HASH_SIZE];
};

inline void eval_hash_clear(EvalHash& hash) { std::memset(static_cast<void*>(hash.entries), 0, sizeof hash.entries); }

// Mixed into the key with the decided-positions switch on.
inline constexpr std::uint64_t EVAL_HASH_DECISIVE_SALT = 0x9E3779B97F4A7C15ull;

inline EvalHashEntry& eval_hash_entry(EvalHash& hash, std::uint64_t key) {
    return hash.entries[key & (EVAL_HASH_SIZE - 1)];
}

}  // namespace modern
