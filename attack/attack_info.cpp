// Check and pin information of the side to move: its king, the enemy pieces
// that give check, and the enemy sliders aimed at the king through other pieces.
#include "attack/attack_info.h"

#include "attack/attack_tables.h"
#include "board/board.h"

// The lists cannot overflow: the opponent has at most 15 pieces besides its
// king, so checkers plus blocked sliders never exceed ATTACK_INFO_ROOM - 1,
// and the closing 0 still fits.
void compute_attack_info(AttackInfo& info, const Board& board) {
    const int us = board.side;
    const int them = us ^ 3;
    const int king = board.piece_list[board.list_start[us]];
    int checkers = 0;
    int pinners = 0;
    info.king_square = king;
    const std::uint8_t* list = board.piece_list + board.list_start[them] + 1;  // skip their king
    for (int p; (p = *list) != 0; list++) {
        const int code = board.squares[p];
        const int delta = king - p;
        if ((DELTA_MASK(delta) & code) == 0) continue;
        if ((code & SLIDER_FLAGS) == 0) {
            info.checker_squares[checkers] = static_cast<std::uint8_t>(p);
            info.checker_dirs[checkers] = 0;
            checkers++;
            continue;
        }
        const int inc = DELTA_INC(delta);
        int c = p + inc;
        while (c != king && board.squares[c] == EMPTY) c += inc;
        if (c == king) {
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
