// The castling moves a position allows before the king's destination is
// tested: the one place that knows their preconditions.
#pragma once

#include "attack/attack_tables.h"
#include "board/board.h"

// Calls add(move) for each castling of the side to move that keeps its right,
// has the cells between king and rook empty and the square the king passes
// unattacked, short before long. The king's own square is not tested (never
// asked in check) nor its destination (the legality test checks it like any
// king move).
template <typename Add>
inline void for_each_castling(const Board& board, Add add) {
    const unsigned char* sq = board.squares;
    if (board.side == WHITE) {
        if ((board.castle_rights & CASTLE_WHITE_SHORT) && sq[SQ_F1] == EMPTY && sq[SQ_G1] == EMPTY &&
            !square_is_attacked(board, BLACK, SQ_F1))
            add(make_move_code(SQ_E1, SQ_G1, MOVE_CASTLE));
        if ((board.castle_rights & CASTLE_WHITE_LONG) && sq[SQ_D1] == EMPTY && sq[SQ_C1] == EMPTY &&
            sq[SQ_B1] == EMPTY && !square_is_attacked(board, BLACK, SQ_D1))
            add(make_move_code(SQ_E1, SQ_C1, MOVE_CASTLE));
    } else {
        if ((board.castle_rights & CASTLE_BLACK_SHORT) && sq[SQ_F8] == EMPTY && sq[SQ_G8] == EMPTY &&
            !square_is_attacked(board, WHITE, SQ_F8))
            add(make_move_code(SQ_E8, SQ_G8, MOVE_CASTLE));
        if ((board.castle_rights & CASTLE_BLACK_LONG) && sq[SQ_D8] == EMPTY && sq[SQ_C8] == EMPTY &&
            sq[SQ_B8] == EMPTY && !square_is_attacked(board, WHITE, SQ_D8))
            add(make_move_code(SQ_E8, SQ_C8, MOVE_CASTLE));
    }
}
