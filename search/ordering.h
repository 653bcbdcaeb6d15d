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

// The quiet moves that cut off: two killers per height, and a history
// counter per piece index and destination. Owned by one search, cleared at
// its start.
struct OrderingTables {
    Move killers[KILLER_HEIGHTS][2];
    std::uint16_t history[12][64];
};

void ordering_clear(OrderingTables& tables);
int move_order_score(const OrderingTables& tables, int move, const Board& board, int hash_move, int height);
void score_moves(const OrderingTables& tables, MoveList& list, const Board& board, int height, int hash_move);
void record_good_move(OrderingTables& tables, int move, int height, const Board& board, int depth);
// The same two for a search that keeps its killers itself (Modern's stack):
// the killers of the node's height are passed in, and only the history is
// read from or written to the tables.
void score_moves_with_killers(const OrderingTables& tables, MoveList& list, const Board& board, int hash_move,
                              const Move (&killers)[2]);
void record_good_move_with_killers(OrderingTables& tables, Move (&killers)[2], int move, const Board& board, int depth);
// A quiet move searched before another cut off: its history counter drops by
// what a cut-off at that depth would have added, down to 0.
void record_bad_quiet(OrderingTables& tables, int move, const Board& board, int depth);
