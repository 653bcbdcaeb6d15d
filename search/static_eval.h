// The evaluation a search uses: the classic one, or in Modern mode the
// modern one when its switch is on.
#pragma once

#include "eval/evaluate.h"
#include "eval/modern.h"
#include "search/records.h"

template <bool MODERN>
inline int static_eval(Search& s, const Board& board) {
    if constexpr (MODERN) {
        if (s.settings.modern.evaluation) return evaluate_modern(board, s.modern_eval_cache);
    }
    return evaluate_position(board, s.eval_cache);
}
