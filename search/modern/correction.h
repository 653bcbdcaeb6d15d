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

// The last move's entries: by its piece and destination, and one for no
// move (as the continuation histories' CONTINUATION_NONE).
inline constexpr int CORRECTION_MOVES = 12 * 64 + 1;

struct CorrectionHistory {
    std::int16_t entries[2][CORRECTION_SIZE];   // by side to move (White first) and pawn key
    std::int16_t by_move[2][CORRECTION_MOVES];  // by side to move and the move that led here
    // By side to move, then by each colour's own pieces (White's, Black's).
    std::int16_t by_pieces[2][2][CORRECTION_SIZE];
};

inline std::int16_t& correction_entry(CorrectionHistory& table, int side, std::uint64_t pawn_key) {
    return table.entries[side == WHITE ? 0 : 1][pawn_key & (CORRECTION_SIZE - 1)];
}

inline std::int16_t& move_correction_entry(CorrectionHistory& table, int side, int previous_move) {
    return table.by_move[side == WHITE ? 0 : 1][previous_move];
}

// A colour's pieces other than pawns as one number: where its king, its
// knights and its sliders stand (the kinds of sliders not told apart).
inline std::uint64_t piece_placement_key(std::uint64_t sliders, std::uint64_t knights, int king) {
    std::uint64_t h = (sliders * 0x9E3779B97F4A7C15ULL) ^ (knights * 0xC2B2AE3D27D4EB4FULL) ^
                      (static_cast<std::uint64_t>(king) * 0x165667B19E3779F9ULL);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ULL;
    return h ^ (h >> 32);
}

// colour_index 0 for White's pieces, 1 for Black's.
inline std::int16_t& piece_correction_entry(CorrectionHistory& table, int side, int colour_index,
                                            std::uint64_t placement) {
    return table.by_pieces[side == WHITE ? 0 : 1][colour_index][placement & (CORRECTION_SIZE - 1)];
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
