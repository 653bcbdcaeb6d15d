// The castling moves a position allows before the king's destination is
// tested: the one place that knows their preconditions.
#pragma once

#include <bit>

#include "attack/attack_tables.h"
#include "board/board.h"
#include "board/castling.h"

// The rest of a Chess960 castling's test: the cells between king, rook and
// their targets empty but for the two, no cell of the king's path attacked,
// and no enemy rook or queen behind the castling rook on the rank, which the
// rook's leaving would let onto the king's target.
inline bool chess960_castling_allowed(const Board& board, const Castling& c) {
    for (std::uint64_t set = c.must_be_empty; set != 0; set &= set - 1)
        if (board.squares[SQUARE_FROM_64[std::countr_zero(set)]] != EMPTY) return false;
    const int them = c.colour ^ 3;
    for (std::uint64_t set = c.must_be_safe; set != 0; set &= set - 1)
        if (square_is_attacked(board, them, SQUARE_FROM_64[std::countr_zero(set)])) return false;
    return !slider_along(board, c.rook_from, c.step, them);
}

// Out of line, so that standard chess's test keeps its constant cells.
template <typename Add>
[[gnu::noinline]] void add_chess960_castling(const Board& board, int index, Add& add) {
    const Castling& c = board.castlings[index];
    if (line_is_clear(board, c.king_from, c.rook_from, c.step) && chess960_castling_allowed(board, c)) add(c.move);
}

// Calls add(move) for each castling of the side to move that keeps its right,
// has the cells between king and rook empty and the square the king passes
// unattacked, short before long. The king's own square is not tested (never
// asked in check) nor its destination (the legality test checks it like any
// king move). A Chess960 castling, whose move lands on the rook, is tested
// whole from the board's own table.
template <typename Add>
inline void for_each_castling(const Board& board, Add add) {
    auto try_castling = [&board, &add](const Castling& c, int index) {
        if (!(board.castle_rights & c.right)) return;
        if (board.chess960) {
            add_chess960_castling(board, index, add);
            return;
        }
        const int step = c.rook_from > c.king_from ? 1 : -1;
        if (line_is_clear(board, c.king_from, c.rook_from, step) && !square_is_attacked(board, c.colour ^ 3, c.rook_to))
            add(make_move_code(c.king_from, c.king_to, MOVE_CASTLE));
    };
    if (board.side == WHITE) {
        try_castling(CASTLINGS[0], 0);
        try_castling(CASTLINGS[1], 1);
    } else {
        try_castling(CASTLINGS[2], 2);
        try_castling(CASTLINGS[3], 3);
    }
}
