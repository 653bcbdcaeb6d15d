/*
 * Packs a board into a training record: an occupancy bitmap plus a 4-bit code per piece, in
 * ascending square order.
 */
#include "tool/nnue/board_record.h"

#include "board/board.h"

TrainingPosition training_position_from_board(const Board& board, int score, int result, int ply) {
    TrainingPosition p{};
    int n = 0;
    for (int sq = 0; sq < 64; sq++) {
        const int code = board.squares[SQUARE_FROM_64[sq]];
        if (code == EMPTY) continue;
        const int index = PIECE_TO_INDEX[code];
        const int colour = (index & 1) ? 0 : 1;
        p.occupied |= 1ULL << sq;
        // Two codes share a byte, even n in the low half: n = 5 fills the high half of pieces[2].
        if (n < 32) p.pieces[n / 2] |= static_cast<std::uint8_t>((colour * 6 + (index >> 1)) << (4 * (n & 1)));
        n++;
    }
    p.score = static_cast<std::int16_t>(score);
    p.result = static_cast<std::uint8_t>(result);
    p.side = board.side == WHITE ? 0 : 1;
    p.ply = static_cast<std::uint16_t>(ply);
    return p;
}
