// Modern's correction history: how far searches of positions with the same
// pawn structure ended from their static evaluation, per side to move, so
// that the next such position's static value leans the same way. One table
// per thread, kept from move to move through a game: within one search it
// has too few lessons to learn from. Emptied with the other tables.
#pragma once

#include <cstdint>

#include "base/score.h"
#include "board/types.h"
#include "search/modern/constants.h"

namespace modern {

struct CorrectionHistory {
    std::int16_t entries[2][CORRECTION_SIZE];  // by side to move (White first) and pawn key
};

inline std::int16_t& correction_entry(CorrectionHistory& table, int side, std::uint64_t pawn_key) {
    return table.entries[side == WHITE ? 0 : 1][pawn_key & (CORRECTION_SIZE - 1)];
}

// The static value with the correction added, kept off the mate scores.
inline int corrected_value(int raw, int entry) {
    const int v = raw + entry / CORRECTION_GRAIN;
    if (v > SCORE_MATE_LIMIT - 1) return SCORE_MATE_LIMIT - 1;
    if (v < -SCORE_MATE_LIMIT + 1) return -SCORE_MATE_LIMIT + 1;
    return v;
}

// One search's lesson: its result against the static value it started
// from, weighted by its depth and capped; the gravity term shrinks the
// step as the entry nears its limit, so that it stays within
// [-CORRECTION_LIMIT, CORRECTION_LIMIT] whatever the sequence.
inline void update_correction(std::int16_t& entry, int result, int static_value, int depth) {
    int bonus = (result - static_value) * depth * CORRECTION_GRAIN / CORRECTION_DEPTH_SCALE;
    if (bonus > CORRECTION_LIMIT / 4) bonus = CORRECTION_LIMIT / 4;
    if (bonus < -CORRECTION_LIMIT / 4) bonus = -CORRECTION_LIMIT / 4;
    const int e = entry;
    const int magnitude = bonus < 0 ? -bonus : bonus;
    entry = static_cast<std::int16_t>(e + bonus - e * magnitude / CORRECTION_LIMIT);
}

}  // namespace modern
