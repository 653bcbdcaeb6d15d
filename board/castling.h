// The four castlings: the right each needs and where king and rook stand and
// go. Every castling rule of the board and the generators reads this table.
#pragma once

#include <array>

#include "board/types.h"

struct Castling {
    int right;
    int colour;
    int king_from, king_to;
    int rook_from, rook_to;  // rook_to is also the square the king passes
};

// In the order of the right bits: white short, white long, black short, black long.
inline constexpr std::array<Castling, 4> CASTLINGS = {{
    {CASTLE_WHITE_SHORT, WHITE, SQ_E1, SQ_G1, SQ_H1, SQ_F1},
    {CASTLE_WHITE_LONG, WHITE, SQ_E1, SQ_C1, SQ_A1, SQ_D1},
    {CASTLE_BLACK_SHORT, BLACK, SQ_E8, SQ_G8, SQ_H8, SQ_F8},
    {CASTLE_BLACK_LONG, BLACK, SQ_E8, SQ_C8, SQ_A8, SQ_D8},
}};
static_assert(CASTLINGS[0].right == 1 && CASTLINGS[1].right == 2 && CASTLINGS[2].right == 4 && CASTLINGS[3].right == 8);

// The castling whose king goes to king_to (g1, c1, g8 or c8).
inline const Castling& castling_by_king_to(int king_to) {
    return CASTLINGS[(king_to == SQ_C1 || king_to == SQ_C8 ? 1 : 0) + (king_to >= SQ_A8 ? 2 : 0)];
}
