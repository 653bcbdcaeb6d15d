// Attack tables indexed by square difference, and the two attack queries.
#pragma once

#include <array>
#include <cstdint>

#include "attack/square_sets.h"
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
