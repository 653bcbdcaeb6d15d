// The evaluation a search uses: the classic one, or in Modern mode the
// network or the hand-written modern one, as the switches say; and the
// network's record of each move made along the search's path.
#pragma once

#include "eval/evaluate.h"
#include "eval/modern.h"
#include "eval/nnue/accumulator.h"
#include "search/records.h"

template <bool MODERN>
inline int static_eval(Search& s, const Board& board, [[maybe_unused]] int height) {
    if constexpr (MODERN) {
        if (s.network != nullptr) return network::stack_evaluate(s.accumulators, *s.network, board, height);
        if (s.settings.modern.evaluation) return evaluate_modern(board, s.modern_eval_cache);
    }
    return evaluate_position(board, s.eval_cache);
}

// After make_move: the position at child_height is board.
template <bool MODERN>
inline void note_move([[maybe_unused]] Search& s, [[maybe_unused]] const Board& board, [[maybe_unused]] int move,
                      [[maybe_unused]] const UndoRecord& undo, [[maybe_unused]] int child_height) {
    if constexpr (MODERN) {
        if (s.network != nullptr) network::stack_push_move(s.accumulators, child_height, board, move, undo);
    }
}

template <bool MODERN>
inline void note_null_move([[maybe_unused]] Search& s, [[maybe_unused]] int child_height) {
    if constexpr (MODERN) {
        if (s.network != nullptr) network::stack_push_null(s.accumulators, child_height);
    }
}

// At the root of an iteration: the sums from scratch.
template <bool MODERN>
inline void note_root([[maybe_unused]] Search& s, [[maybe_unused]] const Board& board, [[maybe_unused]] int height) {
    if constexpr (MODERN) {
        if (s.network != nullptr) network::stack_set_root(s.accumulators, *s.network, board, height);
    }
}
