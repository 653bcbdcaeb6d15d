// The four castlings: the right each needs and where king and rook stand and
// go. Standard chess reads the constant table; a Chess960 board carries its
// own, built once when the position is set up.
#pragma once

#include <array>
#include <cstdint>

#include "board/types.h"

struct Castling {
    int right;
    int colour;
    int king_from, king_to;
    int rook_from, rook_to;  // rook_to is also the square the king passes
    // Set on a board's own table only. The move code: king to its target in
    // standard chess, king takes own rook on a Chess960 board; the step from
    // king to rook; a cell of the king's path tested first (the one it passes
    // in standard chess, its target in Chess960).
    int move = 0;
    int step = 0;
    int pass_square = 0;
    // Square64 sets: the cells that must be empty (king and rook themselves
    // excepted) and the ones the king passes that must not be attacked.
    std::uint64_t must_be_empty = 0;
    std::uint64_t must_be_safe = 0;

    bool operator==(const Castling&) const = default;
};

// In the order of the right bits: white short, white long, black short, black long.
inline constexpr std::array<Castling, 4> CASTLINGS = {{
    {CASTLE_WHITE_SHORT, WHITE, SQ_E1, SQ_G1, SQ_H1, SQ_F1},
    {CASTLE_WHITE_LONG, WHITE, SQ_E1, SQ_C1, SQ_A1, SQ_D1},
    {CASTLE_BLACK_SHORT, BLACK, SQ_E8, SQ_G8, SQ_H8, SQ_F8},
    {CASTLE_BLACK_LONG, BLACK, SQ_E8, SQ_C8, SQ_A8, SQ_D8},
}};
static_assert(CASTLINGS[0].right == 1 && CASTLINGS[1].right == 2 && CASTLINGS[2].right == 4 && CASTLINGS[3].right == 8);

// The table entry of a castling move in either encoding: the king's target
// and the own rook both lie on the castling's side of the king.
inline constexpr int castling_index(int from, int to) { return (to > from ? 0 : 1) + (from >= SQ_A8 ? 2 : 0); }
static_assert(castling_index(SQ_E1, SQ_G1) == 0 && castling_index(SQ_E8, SQ_C8) == 3);
