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

// By relative rank, built at start-up.
extern std::array<int, 8> RANK_BONUS_SMALL;
extern std::array<int, 8> RANK_BONUS_MEDIUM;
extern std::array<int, 8> RANK_BONUS_LARGE;

void init_rank_bonus(std::array<int, 8>& table, int a, int b);
void pawn_table_init();
void pawn_probe(const Board& board, int& opening, int& endgame);

// Where each colour's pawns stand, as Square64 bits, indexed by colour code
// (entry 0 unused). Kept beside the table's entries, filled with them on a
// miss, so an evaluation gets them with the pawn-structure values.
using PawnSquares = std::array<std::uint64_t, 3>;
const PawnSquares& pawn_probe_squares(const Board& board, int& opening, int& endgame);
void pawn_squares_compute(const Board& board, PawnSquares& squares);
void pawn_compute(const Board& board, int& opening, int& endgame);
