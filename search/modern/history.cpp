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

// The shared order's scores (search/ordering.cpp) where the histories do not
// order: a test holds the two orders equal with empty tables.
constexpr int SHARED_EN_PASSANT = 5;
// The weight exceeds the largest attacker kind (5, the king), so the victim decides first and the
// attacker only breaks ties. Pawn takes pawn gives 0 - 0 + 5 = 5, the same as en passant, while
// king takes pawn gives 0 - 5 + 5 = 0.
constexpr int SHARED_VICTIM_WEIGHT = 6;
constexpr int SHARED_CAPTURE_BASE = 5;
// Keeps promotions without a capture below every capture: a queen (kind 4) gives 4 - 5 = -1, and
// the lowest capture score is 0.
constexpr int SHARED_PROMOTION_BASE = -5;

// Reads the from-square, so the board must still be the one before the move is made. The result
// indexes tables of 12 rows, hence the range check.
int mover_index(const Board& board, int move) {
    const int mover = PIECE_TO_INDEX[board.squares[move_from_square(move)]];
    KORVEL_INVARIANT(mover >= 0 && mover < 12);
    return mover;
}

// A capture's victim kind (0 pawn ... 4 queen); en passant takes a pawn.
int victim_kind(const Board& board, int move) {
    // The destination of an en passant capture is empty, so the lookup below would not find the
    // pawn.
    if (move_is_en_passant(move)) return 0;
    // The two colours of a kind have neighbouring indices, so the shift drops the colour: 8 and 9
    // both give 4, a queen.
    return PIECE_TO_INDEX[board.squares[move_to_square(move)]] >> 1;
}

std::int16_t& capture_entry(History& history, const Board& board, int move) {
    return history.capture[mover_index(board, move)][move_to(move)][victim_kind(board, move)];
}

// A capture's order: mover and victim kind given (en passant takes a pawn).
[[gnu::always_inline]] inline int capture_score(const History& history, const Board& board, int move, int mover,
                                                int kind, bool split_losing) {
    // Doubling the kind gives back a piece index of that kind, with the colour ignored.
    const int victim_value = EXCHANGE_VALUE[2 * kind];
    const int entry = history.capture[mover][move_to(move)][kind];
    // The tests run from cheap to dear: the static exchange is computed only when losing captures
    // are split off and capture_is_good has not already settled the matter.
    if (split_losing && !capture_is_good(move, board) && static_exchange(board, move) < 0)
        return LOSING_CAPTURE_BASE + victim_value + entry / LOSING_CAPTURE_HISTORY_DIVISOR;
    return GOOD_CAPTURE_BASE + CAPTURE_VICTIM_FACTOR * victim_value + entry / GOOD_CAPTURE_HISTORY_DIVISOR;
}

}  // namespace

void history_clear(History& history) {
    for (auto& row : history.butterfly) std::fill(std::begin(row), std::end(row), std::int16_t{0});
    // This also zeroes the last sub-table, CONTINUATION_NONE, which is read like the others but
    // skipped by every update, so its zeros come from here.
    for (auto& table : history.continuation)
        for (auto& row : table) std::fill(std::begin(row), std::end(row), std::int16_t{0});
    for (auto& square : history.capture)
        for (auto& row : square) std::fill(std::begin(row), std::end(row), std::int16_t{0});
}

// Runs from 0 to 11 * 64 + 63 = 767, one below CONTINUATION_NONE, so no real move can share the
// null move's sub-table.
int continuation_index(const Board& board, int move) { return mover_index(board, move) * 64 + move_to(move); }

// The sum is an int because three entries together can reach three times HISTORY_MAX.
// score_list_modern repeats this sum inline, so the two must change together.
int quiet_history(const History& history, const OrderContext& context, const Board& board, int move) {
    const int mover = mover_index(board, move);
    const int to = move_to(move);
    return history.butterfly[mover][to] + history.continuation[context.previous][mover][to] +
           history.continuation[context.earlier][mover][to];
}

namespace {

// The loop of score_moves_modern, compiled apart with and without the
// continuation histories. The list's scores are 16-bit like the killers, so
// whatever the loop reads more than once is copied out of memory first.
template <bool CONTINUATION>
void score_list_modern(const History& history, const OrderContext& context, MoveList& list, const Board& board,
                       int hash_move, const Move (&killers)[2], const OrderingTables& ordering) {
    // Flattened to the first element, so that one offset, mover * 64 + to, serves all four tables.
    const std::int16_t* butterfly = &history.butterfly[0][0];
    const std::int16_t* previous = &history.continuation[context.previous][0][0];
    const std::int16_t* earlier = &history.continuation[context.earlier][0][0];
    const std::uint16_t* shared = &ordering.history[0][0];
    const int killer_1 = killers[0];
    const int killer_2 = killers[1];
    const bool capture = context.capture;
    const bool split_losing = context.split_losing_captures;
    const int count = list.count;
    for (int i = 0; i < count; i++) {
        const int m = list.moves[i];
        int score;
        const int victim = board.squares[move_to_square(m)];
        const int mover = mover_index(board, m);
        const int to = move_to(m);
        if (m == hash_move) {
            score = ORDER_HASH_MOVE;
        } else if ((m & MOVE_PROMOTION) == 0 && victim == EMPTY) {
            // Killers are compared only with quiet moves: one that captures something in this
            // position is scored as a capture instead.
            if (m == killer_1) {
                score = ORDER_KILLER_1;
            } else if (m == killer_2) {
                score = ORDER_KILLER_2;
            } else {
                // For example, mover 2 going to square 20 reads offset 2 * 64 + 20 = 148.
                const int at = mover * 64 + to;
                const int h = CONTINUATION ? butterfly[at] + previous[at] + earlier[at] : shared[at];
                // The division truncates towards zero, so sums smaller than the divisor on either
                // side all land on the centre score.
                score = QUIET_ORDER_CENTRE + h / QUIET_ORDER_DIVISOR;
            }
        } else if (capture && (victim != EMPTY || move_is_en_passant(m))) {
            score = capture_score(history, board, m, mover, victim == EMPTY ? 0 : PIECE_TO_INDEX[victim] >> 1,
                                  split_losing);
        } else {
            // The shared order's captures (most valuable victim, then least
            // valuable attacker), en passant and promotions.
            if (move_is_en_passant(m))
                score = SHARED_EN_PASSANT;
            else if (victim != EMPTY)
                score = SHARED_VICTIM_WEIGHT * (PIECE_TO_INDEX[victim] >> 1) - (mover >> 1) + SHARED_CAPTURE_BASE;
            else
                score = (PIECE_TO_INDEX[promotion_piece(m, board)] >> 1) + SHARED_PROMOTION_BASE;
        }
        // The constants must keep every score within 16 bits, since a wrapped score would move to
        // the wrong end of the order.
        list.scores[i] = static_cast<std::int16_t>(score);
    }
}

}  // namespace

void score_moves_modern(const History& history, const OrderContext& context, MoveList& list, const Board& board,
                        int hash_move, const Move (&killers)[2], const OrderingTables& ordering) {
    // With one move or none there is nothing to order, and the scores are left unset.
    if (list.count <= 1) return;
    if (context.continuation)
        score_list_modern<true>(history, context, list, board, hash_move, killers, ordering);
    else
        score_list_modern<false>(history, context, list, board, hash_move, killers, ordering);
}

void record_quiet_histories(History& history, const OrderContext& context, const Board& board, int best_move,
                            const Move* quiets, int quiet_count, int depth) {
    const int bonus = history_bonus(depth);
    // Touches the same entries that quiet_history adds up, so what is learned here feeds straight
    // into the next ordering. The board must be the one before the moves.
    const auto update = [&](int move, int amount) {
        const int mover = mover_index(board, move);
        const int to = move_to(move);
        // An entry at 0 takes the whole amount, one at half of HISTORY_MAX about half of a bonus
        // but one and a half times a malus, and one at the bound no further bonus.
        history_update(history.butterfly[mover][to], amount);
        // The null move's sub-table stays empty.
        if (context.previous != CONTINUATION_NONE)
            history_update(history.continuation[context.previous][mover][to], amount);
        if (context.earlier != CONTINUATION_NONE)
            history_update(history.continuation[context.earlier][mover][to], amount);
    };
    update(best_move, bonus);
    // The list may contain the best move itself, which is skipped so that the malus does not undo
    // its bonus. Entries know only piece and destination, so two knights bound for the same square
    // share one.
    for (int i = 0; i < quiet_count; i++)
        if (quiets[i] != best_move) update(quiets[i], -bonus);
}

void record_capture_histories(History& history, const Board& board, int best_move, const Move* captures,
                              int capture_count, int depth) {
    const int bonus = history_bonus(depth);
    // The best move must be a capture or en passant, because victim_kind looks up the piece on its
    // destination.
    history_update(capture_entry(history, board, best_move), bonus);
    for (int i = 0; i < capture_count; i++)
        if (captures[i] != best_move) history_update(capture_entry(history, board, captures[i]), -bonus);
}

}  // namespace modern
