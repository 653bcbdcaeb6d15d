// The castling moves a position allows before the king's destination is
// tested: the one place that knows their preconditions.
#pragma once

#include "attack/attack_tables.h"
#include "board/board.h"
#include "board/castling.h"

// Calls add(move) for each castling of the side to move that keeps its right,
// has the cells between king and rook empty and the square the king passes
// unattacked, short before long. The king's own square is not tested (never
// asked in check) nor its destination (the legality test checks it like any
// king move).
template <typename Add>
inline void for_each_castling(const Board& board, Add add) {
    auto try_castling = [&board, &add](const Castling& c) {
        const int step = c.rook_from > c.king_from ? 1 : -1;
        if ((board.castle_rights & c.right) && line_is_clear(board, c.king_from, c.rook_from, step) &&
            !square_is_attacked(board, c.colour ^ 3, c.rook_to))
            add(make_move_code(c.king_from, c.king_to, MOVE_CASTLE));
    };
    if (board.side == WHITE) {
        try_castling(CASTLINGS[0]);
        try_castling(CASTLINGS[1]);
    } else {
        try_castling(CASTLINGS[2]);
        try_castling(CASTLINGS[3]);
    }
}
