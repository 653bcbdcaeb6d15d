// Move ordering: hash move, captures, promotions, killers, history.
#pragma once

#include <cstdint>

#include "board/types.h"

struct Board;
struct MoveList;

inline constexpr int ORDER_HASH_MOVE = 32766;
inline constexpr int ORDER_KILLER_1 = -16000;
inline constexpr int ORDER_KILLER_2 = -16001;
inline constexpr int HISTORY_LIMIT = 16384;
inline constexpr int KILLER_HEIGHTS = 64;

extern Move killer_moves[KILLER_HEIGHTS][2];
extern std::uint16_t history_table[12][64];

int move_order_score(int move, const Board& board, int hash_move, int height);
void score_moves(MoveList& list, const Board& board, int height, int hash_move);
void record_good_move(int move, int height, const Board& board, int depth);
