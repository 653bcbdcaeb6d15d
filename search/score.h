// The score scale, bound codes and principal-variation operations.
#pragma once

#include "board/types.h"

inline constexpr int SCORE_MATE = 30000;
inline constexpr int SCORE_MATE_LIMIT = 29744;  // larger magnitudes are mates
inline constexpr int SCORE_NONE = -32767;

inline constexpr int BOUND_UPPER = 1;
inline constexpr int BOUND_LOWER = 2;
inline constexpr int BOUND_EXACT = 3;

inline constexpr int PV_SIZE = 64;  // 0-terminated: at most 63 moves

inline bool is_mate_score(int value) { return value < -SCORE_MATE_LIMIT || value > SCORE_MATE_LIMIT; }

// Mate scores are stored relative to the node, used relative to the root.
inline int score_from_table(int value, int height) {
    if (value < -SCORE_MATE_LIMIT) return value + height;
    if (value > SCORE_MATE_LIMIT) return value - height;
    return value;
}
inline int score_to_table(int value, int height) {
    if (value < -SCORE_MATE_LIMIT) return value - height;
    if (value > SCORE_MATE_LIMIT) return value + height;
    return value;
}

// Mate-distance pruning: no line from the node ends in a mate sooner than lo
// (against the side to move) or hi (for it). Narrows the window; true, with
// the node's value in result, when the window has closed.
inline bool mate_distance_prune(int lo, int hi, int& alpha, int& beta, int& result) {
    if (lo > alpha) {
        alpha = lo;
        if (lo >= beta) {
            result = lo;
            return true;
        }
    }
    if (hi < beta) {
        beta = hi;
        if (hi <= alpha) {
            result = hi;
            return true;
        }
    }
    return false;
}

// dst = move followed by src, terminator included. A line is cut at
// PV_SIZE - 1 moves, so a full src cannot write past the end of dst.
inline void pv_prepend(Move* dst, const Move* src, int move) {
    dst[0] = static_cast<Move>(move);
    int i = 0;
    while (i < PV_SIZE - 2 && src[i] != MOVE_NONE) {
        dst[i + 1] = src[i];
        i++;
    }
    dst[i + 1] = MOVE_NONE;
}
