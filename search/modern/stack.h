// Modern's search stack: one entry per height of the search's path, what a
// node leaves for its children and reads from its parent.
#pragma once

#include "board/types.h"

namespace modern {

// Heights 0 to the deepest node (MAX_SEARCH_HEIGHT), and one beyond.
inline constexpr int STACK_HEIGHTS = 65;

struct Ply {
    int static_eval;  // SCORE_NONE in check or before the node computed it
    Move excluded;    // a move the node must not search (for a singular search); MOVE_NONE
    Move move;        // the move made from this node to its child; MOVE_NONE for the null move
    Move killers[2];  // the quiet moves that last cut off at this height, newest first
};

struct Stack {
    Ply plies[STACK_HEIGHTS];
};

// Every entry empty: at the start of a search, as the ordering tables.
void stack_clear(Stack& stack);

}  // namespace modern
