// The start-up tables of the square and piece encodings: Square -> Square64,
// the promotion ranks, and piece code -> piece index.
#include "board/types.h"

std::array<std::int8_t, BOARD_CELLS> SQUARE_TO_64;
std::array<std::uint8_t, BOARD_CELLS> PROMOTION_SQUARE;
std::array<std::int8_t, 256> PIECE_TO_INDEX;

void init_square_tables() {
    SQUARE_TO_64.fill(-1);
    for (int i = 0; i < 64; i++) SQUARE_TO_64[SQUARE_FROM_64[i]] = static_cast<std::int8_t>(i);
    for (int sq = 0; sq < BOARD_CELLS; sq++) {
        const bool last_rank = rank_of(sq) == 0 || rank_of(sq) == 7;
        PROMOTION_SQUARE[sq] = (SQUARE_TO_64[sq] >= 0 && last_rank) ? 1 : 0;
    }
}

void init_piece_index() {
    PIECE_TO_INDEX.fill(-1);
    for (int i = 0; i < 12; i++) PIECE_TO_INDEX[PIECE_CODES[i]] = static_cast<std::int8_t>(i);
}
