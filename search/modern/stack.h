// Modern's search stack: one entry per height of the search's path, what a
// node leaves for its children and reads from its parent.
#pragma once

#include <cstdint>

#include "board/types.h"

namespace modern {

// Heights 0 to the deepest node (MAX_SEARCH_HEIGHT), and one beyond.
inline constexpr int STACK_HEIGHTS = 65;

struct Ply {
    int static_eval;  // SCORE_NONE in check or before the node computed it
    Move move;        // the move made from this node to its child; MOVE_NONE for the null move
    Move killers[2];  // the quiet moves that last cut off at this height, newest first
    // The continuation sub-table of move (history.h's continuation_index);
    // CONTINUATION_NONE for the null move or before a move is made.
    int continuation;
};

// A root move's slot for its node count: its from and to squares (the
// promotions of one pawn on one square share one).
inline constexpr int ROOT_MOVE_SLOTS = 64 * 64;
constexpr int root_move_slot(int move) { return move_from(move) * 64 + move_to(move); }

struct Stack {
    Ply plies[STACK_HEIGHTS];
    // The clock's "Node Time": the nodes of each root move's subtrees (by
    // its from and to squares) over the root searches of the iteration at
    // nodes_depth, the aspiration's re-searches included, and the share of
    // them that went to the best move as of the last root search; 0 before.
    std::int64_t root_move_nodes[ROOT_MOVE_SLOTS];
    std::int64_t iteration_nodes;
    int nodes_depth;
    double best_move_share;
};

// Every entry empty: at the start of a search, as the ordering tables.
void stack_clear(Stack& stack);

}  // namespace modern
