// Attack tables indexed by square difference, and the two attack queries.
#pragma once

#include <array>
#include <cstdint>

#include "board/board.h"

// Indexed with (target - attacker) + 128.
extern std::array<std::uint8_t, 256> DELTA_MASK_TABLE;
extern std::array<std::uint8_t, 256> DELTA_SLIDERS_TABLE;
extern std::array<std::int8_t, 256> DELTA_INC_TABLE;

// Which piece kinds attack along a difference on an empty board.
inline int DELTA_MASK(int delta) { return DELTA_MASK_TABLE[delta + 128]; }
// The slider kinds that move along a difference (read at unit steps).
inline int DELTA_SLIDERS(int delta) { return DELTA_SLIDERS_TABLE[delta + 128]; }
// The unit step from the attacker toward the target, 0 when no line joins them.
inline int DELTA_INC(int delta) { return DELTA_INC_TABLE[delta + 128]; }

void init_attack_tables();

// By Square64: the Square64 bits on the eight lines out of a square (the square
// itself excluded), the only places a slider can attack it from.
inline constexpr std::array<std::uint64_t, 64> QUEEN_LINES = [] {
    std::array<std::uint64_t, 64> t{};
    for (int s = 0; s < 64; s++) {
        for (int df = -1; df <= 1; df++) {
            for (int dr = -1; dr <= 1; dr++) {
                if (df == 0 && dr == 0) continue;
                for (int f = (s & 7) + df, r = (s >> 3) + dr; f >= 0 && f < 8 && r >= 0 && r < 8; f += df, r += dr)
                    t[s] |= std::uint64_t{1} << (8 * r + f);
            }
        }
    }
    return t;
}();
static_assert(QUEEN_LINES[0] == 0x81412111090503FEULL);  // a1: first rank, a-file, long diagonal

// By Square64: the Square64 bits a knight jumps to from a square, and so the
// squares a knight attacks it from.
inline constexpr std::array<std::uint64_t, 64> KNIGHT_REACH = [] {
    constexpr int JUMPS[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    std::array<std::uint64_t, 64> t{};
    for (int s = 0; s < 64; s++) {
        for (const auto& jump : JUMPS) {
            const int f = (s & 7) + jump[0], r = (s >> 3) + jump[1];
            if (f >= 0 && f < 8 && r >= 0 && r < 8) t[s] |= std::uint64_t{1} << (8 * r + f);
        }
    }
    return t;
}();
static_assert(KNIGHT_REACH[0] == 0x0000000000020400ULL);  // a1: b3 and c2

bool square_is_attacked(const Board& board, int colour, int sq);

// The first piece after sq along step is a slider of colour that moves along
// step, so nothing but sq itself can stand between it and what lies behind sq.
inline bool slider_along(const Board& board, int sq, int step, int colour) {
    const int code = board.squares[first_occupied(board, sq, step)];
    return (code & colour) != 0 && (DELTA_SLIDERS(step) & code) != 0;
}

// sq and target share a line with only empty cells between them, and the first
// piece beyond sq (away from target) is a slider of colour along that line.
bool line_masks_attack(const Board& board, int sq, int target, int colour);
