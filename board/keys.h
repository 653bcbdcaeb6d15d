// Position, pawn and material keys (PolyGlot-compatible position key).
#pragma once

#include <array>
#include <cstdint>

struct Board;

// 0..767 piece numbers (64 x piece index + Square64), 768..771 castling,
// 772..779 en passant file, 780 side to move (white). The material key reuses
// 0..191 as 16 x piece index + k for the (k+1)-th piece of that index.
extern const std::array<std::uint64_t, 781> RANDOM64;

inline constexpr int RANDOM_CASTLE = 768;
inline constexpr int RANDOM_EN_PASSANT = 772;
inline constexpr int RANDOM_SIDE = 780;

// Built at start-up by init_castle_keys: XOR of the castling numbers of a rights mask.
extern std::array<std::uint64_t, 16> CASTLE_KEYS;

void init_castle_keys();

inline std::uint64_t side_key() { return RANDOM64[RANDOM_SIDE]; }
inline std::uint64_t en_passant_key(int ep_square) { return RANDOM64[RANDOM_EN_PASSANT + ((ep_square - 4) & 7)]; }

std::uint64_t compute_key(const Board& board);
std::uint64_t compute_pawn_key(const Board& board);
std::uint64_t compute_material_key(const Board& board);
