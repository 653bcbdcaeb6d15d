// Piece-square storage: the value of each piece index on each Square64, in the
// opening and the endgame. The board's running sums read it; the evaluation
// fills it at start-up (init_piece_square_tables).
#pragma once

#include <cstdint>

struct PstEntry {
    std::int16_t opening;
    std::int16_t endgame;
};

// Black rows are the negated mirror of the white ones, so the board's running
// sums are White minus Black.
extern PstEntry PST[12][64];
