// Check and pin information of the side to move: its king, the enemy pieces
// that give check, and the enemy sliders aimed at the king through other pieces.
#include "attack/attack_info.h"

#include "attack/attack_tables.h"
#include "board/board.h"

namespace {

// Where a black pawn stands when it attacks a square (one row up, one column
// aside); a white pawn stands one row down instead.
constexpr int BLACK_PAWN_ATTACK_FROM[] = {15, 17};

}  // namespace

// The lists cannot overflow: the opponent has at most 15 pieces besides its
// king, so checkers plus blocked sliders never exceed ATTACK_INFO_ROOM - 1,
// and the closing 0 still fits. Pawns can only check from two cells beside
// the king; knights and sliders come from the board's square sets, so only
// pieces that can reach the king are looked at. The consumers need no
// particular order of the entries.
void compute_attack_info(AttackInfo& info, const Board& board) {
    const int us = board.side;
    const int them = us ^ 3;
    const int king = board.piece_list[board.list_start[us]];
    int checkers = 0;
    int pinners = 0;
    info.king_square = king;
    const int king64 = SQUARE_TO_64[king];
    for (std::uint64_t knights = board.knight_squares[them] & KNIGHT_REACH[king64]; knights != 0;
         knights &= knights - 1) {
        info.checker_squares[checkers] = SQUARE_FROM_64[__builtin_ctzll(knights)];
        info.checker_dirs[checkers] = 0;
        checkers++;
    }
    if (board.piece_count[INDEX_BLACK_PAWN + them - BLACK] != 0) {
        const int pawn = PAWN_OF_COLOUR[them];
        const int sign = them == BLACK ? 1 : -1;
        for (const int d : BLACK_PAWN_ATTACK_FROM) {
            const int p = king + sign * d;
            if (board.squares[p] == pawn) {
                info.checker_squares[checkers] = static_cast<std::uint8_t>(p);
                info.checker_dirs[checkers] = 0;
                checkers++;
            }
        }
    }
    // Only the sliders on a line through the square can reach it.
    std::uint64_t sliders = board.slider_squares[them] & QUEEN_LINES[king64];
    for (; sliders != 0; sliders &= sliders - 1) {
        const int p = SQUARE_FROM_64[__builtin_ctzll(sliders)];
        const int code = board.squares[p];
        const int delta = king - p;
        if ((DELTA_MASK(delta) & code) == 0) continue;
        const int inc = DELTA_INC(delta);
        if (line_is_clear(board, p, king, inc)) {
            info.checker_squares[checkers] = static_cast<std::uint8_t>(p);
            info.checker_dirs[checkers] = static_cast<std::int8_t>(-inc);
            checkers++;
        } else {
            info.pinner_squares[pinners] = static_cast<std::uint8_t>(p);
            info.pinner_dirs[pinners] = static_cast<std::int8_t>(-inc);
            pinners++;
        }
    }
    info.checker_squares[checkers] = 0;
    info.checker_dirs[checkers] = 0;
    info.pinner_squares[pinners] = 0;
    info.pinner_dirs[pinners] = 0;
    info.checker_count = checkers;
    info.pinner_count = pinners;
}
