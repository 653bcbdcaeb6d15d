// Pawn-structure values, cached by pawn key.
#pragma once

#include <array>
#include <cstdint>

struct Board;

inline constexpr int PAWN_TABLE_SIZE = 4096;

struct PawnEntry {
    std::uint32_t key_low;
    std::uint32_t key_high;
    std::int16_t opening;  // White minus Black
    std::int16_t endgame;
};

// Where each colour's pawns stand, as Square64 bits, indexed by colour code
// (entry 0 unused).
using PawnSquares = std::array<std::uint64_t, 3>;

// A direct-mapped table by pawn key. The pawn squares are kept beside the
// entries, filled with them on a miss, so an evaluation gets them with the
// pawn-structure values. Zero-filled it is empty: a zero slot stands for a
// position without pawns, which has no squares and no values either.
struct PawnTable {
    PawnEntry entries[PAWN_TABLE_SIZE] = {};
    PawnSquares squares[PAWN_TABLE_SIZE] = {};
};

// By relative rank.
extern const std::array<int, 8> RANK_BONUS_SMALL;
extern const std::array<int, 8> RANK_BONUS_MEDIUM;
extern const std::array<int, 8> RANK_BONUS_LARGE;

const PawnSquares& pawn_probe_squares(PawnTable& table, const Board& board, int& opening, int& endgame);
void pawn_squares_compute(const Board& board, PawnSquares& squares);
void pawn_compute(const Board& board, int& opening, int& endgame);
