// The score scale shared by the evaluation and the search: mate scores, the
// bound codes of stored scores, and their conversions.
#pragma once

inline constexpr int SCORE_MATE = 30000;
inline constexpr int SCORE_MATE_LIMIT = 29744;  // larger magnitudes are mates
inline constexpr int SCORE_NONE = -32767;

inline constexpr int BOUND_UPPER = 1;
inline constexpr int BOUND_LOWER = 2;
inline constexpr int BOUND_EXACT = 3;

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
