// Check and pin information for the side to move.
#pragma once

#include <cstdint>

struct Board;

// Room for every position a board can hold (at most 15 enemy pieces besides
// the king), so contrived FEN positions cannot overflow the lists.
inline constexpr int ATTACK_INFO_ROOM = 16;

struct AttackInfo {
    int king_square;
    int checker_count;
    int pinner_count;  // enemy sliders aimed at the king through at least one piece
    std::uint8_t checker_squares[ATTACK_INFO_ROOM + 1];
    std::uint8_t pinner_squares[ATTACK_INFO_ROOM + 1];
    std::int8_t checker_dirs[ATTACK_INFO_ROOM + 1];  // step from the king toward the checker; 0 for a knight or pawn
    std::int8_t pinner_dirs[ATTACK_INFO_ROOM + 1];   // step from the king toward the slider
};

void compute_attack_info(AttackInfo& info, const Board& board);
