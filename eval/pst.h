// Piece-square values by piece index and Square64, opening and endgame.
#pragma once

#include <cstdint>

struct PstEntry {
    std::int16_t opening;
    std::int16_t endgame;
};

// Built at start-up. Black rows are the negated mirror of the white ones, so
// the board's running sums are White minus Black.
extern PstEntry PST[12][64];

void init_piece_square_tables();
