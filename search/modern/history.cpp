// Modern's history tables: clearing, the move order they give and their
// updates after a node's best move is known.
#include "search/modern/history.h"

#include <algorithm>
#include <iterator>

#include "attack/see.h"
#include "base/invariant.h"
#include "board/board.h"
#include "movegen/move_list.h"
#include "search/node.h"
#include "search/ordering.h"

namespace modern {

namespace {

int mover_index(const Board& board, int move) {
    const int mover = PIECE_TO_INDEX[board.squares[move_from_square(move)]];
    KORVEL_INVARIANT(mover >= 0 && mover < 12);
    return mover;
}

// A capture's victim kind (0 pawn ... 4 queen); en passant takes a pawn.
int victim_kind(const Board& board, int move) {
    if (move_is_en_passant(move)) return 0;
    return PIECE_TO_INDEX[board.squares[move_to_square(move)]] >> 1;
}

bool is_capture(const Board& board, int move) {
    return move_is_en_passant(move) || board.squares[move_to_square(move)] != EMPTY;
}

std::int16_t& capture_entry(History& history, const Board& board, int move) {
    return history.capture[mover_index(board, move)][move_to(move)][victim_kind(board, move)];
}

int capture_score(const History& history, const Board& board, int move, bool split_losing) {
    const int victim_value = EXCHANGE_VALUE[2 * victim_kind(board, move)];
    const int entry = history.capture[mover_index(board, move)][move_to(move)][victim_kind(board, move)];
    if (split_losing && !capture_is_good(move, board) && static_exchange(board, move) < 0)
        return LOSING_CAPTURE_BASE + victim_value + entry / LOSING_CAPTURE_HISTORY_DIVISOR;
    return GOOD_CAPTURE_BASE + CAPTURE_VICTIM_FACTOR * victim_value + entry / GOOD_CAPTURE_HISTORY_DIVISOR;
}

}  // namespace

void history_clear(History& history) {
    for (auto& row : history.butterfly) std::fill(std::begin(row), std::end(row), std::int16_t{0});
    for (auto& table : history.continuation)
        for (auto& row : table) std::fill(std::begin(row), std::end(row), std::int16_t{0});
    for (auto& square : history.capture)
        for (auto& row : square) std::fill(std::begin(row), std::end(row), std::int16_t{0});
}

int continuation_index(const Board& board, int move) { return mover_index(board, move) * 64 + move_to(move); }

int quiet_history(const History& history, const OrderContext& context, const Board& board, int move) {
    const int mover = mover_index(board, move);
    const int to = move_to(move);
    return history.butterfly[mover][to] + history.continuation[context.previous][mover][to] +
           history.continuation[context.earlier][mover][to];
}

void score_moves_modern(const History& history, const OrderContext& context, MoveList& list, const Board& board,
                        int hash_move, const Move (&killers)[2], const OrderingTables& ordering) {
    if (list.count <= 1) return;
    // The shared order first; then the quiet moves and captures that the
    // histories order instead.
    score_moves_with_killers(ordering, list, board, hash_move, killers);
    const int count = list.count;
    for (int i = 0; i < count; i++) {
        const int m = list.moves[i];
        if (m == hash_move) continue;
        if ((m & MOVE_PROMOTION) == 0 && board.squares[move_to_square(m)] == EMPTY) {
            if (m == killers[0] || m == killers[1]) continue;
            const int h = context.continuation ? quiet_history(history, context, board, m)
                                               : ordering.history[mover_index(board, m)][move_to(m)];
            list.scores[i] = static_cast<std::int16_t>(QUIET_ORDER_CENTRE + h / QUIET_ORDER_DIVISOR);
        } else if (context.capture && is_capture(board, m)) {
            list.scores[i] = static_cast<std::int16_t>(capture_score(history, board, m, context.split_losing_captures));
        }
    }
}

void record_quiet_histories(History& history, const OrderContext& context, const Board& board, int best_move,
                            const Move* quiets, int quiet_count, int depth) {
    const int bonus = history_bonus(depth);
    const auto update = [&](int move, int amount) {
        const int mover = mover_index(board, move);
        const int to = move_to(move);
        history_update(history.butterfly[mover][to], amount);
        // The null move's sub-table stays empty.
        if (context.previous != CONTINUATION_NONE)
            history_update(history.continuation[context.previous][mover][to], amount);
        if (context.earlier != CONTINUATION_NONE)
            history_update(history.continuation[context.earlier][mover][to], amount);
    };
    update(best_move, bonus);
    for (int i = 0; i < quiet_count; i++)
        if (quiets[i] != best_move) update(quiets[i], -bonus);
}

void record_capture_histories(History& history, const Board& board, int best_move, const Move* captures,
                              int capture_count, int depth) {
    const int bonus = history_bonus(depth);
    history_update(capture_entry(history, board, best_move), bonus);
    for (int i = 0; i < capture_count; i++)
        if (captures[i] != best_move) history_update(capture_entry(history, board, captures[i]), -bonus);
}

}  // namespace modern
