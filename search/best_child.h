// The one update after a child's value has come back to a node of the main,
// verification or quiescence search (and of the transposition cut-off pass).
#pragma once

#include "board/types.h"
#include "search/pv.h"

// A value above best becomes best, with the move in front of the child's
// line; above alpha it also raises alpha and names the best move. True on a
// fail high: the node needs no further move.
inline bool better_child(int value, int move, const Move* child_pv, int& best, int& alpha, int beta, int& best_move,
                         Move* pv) {
    if (value <= best) return false;
    best = value;
    pv_prepend(pv, child_pv, move);
    if (value <= alpha) return false;
    alpha = value;
    best_move = move;
    return value >= beta;
}
