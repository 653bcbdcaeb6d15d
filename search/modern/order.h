// How Modern's nodes order their moves: the shared order, or the history
// tables' order when their switches are on.
#pragma once

#include "movegen/move_list.h"
#include "search/modern/history.h"
#include "search/modern/stack.h"
#include "search/ordering.h"
#include "search/records.h"

namespace modern {

// The continuation sub-tables a node at this height reads.
inline OrderContext order_context(const SearchWorker& s, int height, bool split_losing_captures) {
    const ModernFeatures& features = s.settings.modern;
    return OrderContext{height >= 1 ? s.stack.plies[height - 1].continuation : CONTINUATION_NONE,
                        height >= 2 ? s.stack.plies[height - 2].continuation : CONTINUATION_NONE,
                        features.continuation_history, features.capture_history, split_losing_captures};
}

inline void order_moves(const SearchWorker& s, const OrderContext& context, MoveList& list, const Board& board,
                        int hash_move, const Move (&killers)[2]) {
    if (context.continuation || context.capture)
        score_moves_modern(s.history, context, list, board, hash_move, killers, s.ordering);
    else
        score_moves_with_killers(s.ordering, list, board, hash_move, killers);
}

}  // namespace modern
