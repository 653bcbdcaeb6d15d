// Modern's history tables, one record per search thread: the butterfly,
// continuation (counter-move and follow-up) and capture histories, their
// bounded "gravity" update and the move order they give.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "search/modern/constants.h"

struct Board;
struct MoveList;
struct OrderingTables;

namespace modern {

// The sub-table a continuation history reads is picked by the piece index
// and destination of an earlier move; this last one, never written, stands
// for the null move and for no move at all (its entries stay 0).
inline constexpr int CONTINUATION_NONE = 12 * 64;

using PieceToTable = std::int16_t[12][64];

struct History {
    PieceToTable butterfly;                            // by the moving piece and its destination
    PieceToTable continuation[CONTINUATION_NONE + 1];  // by the earlier move, then by this one
    std::int16_t capture[12][64][6];                   // by moving piece, destination and captured kind
};

void history_clear(History& history);

// The gravity update: a bonus (or, negative, a malus) that shrinks as the
// entry nears the bound on its side, so no sequence can leave the bounds.
inline void history_update(std::int16_t& entry, int bonus) {
    if (bonus > HISTORY_MAX) bonus = HISTORY_MAX;
    if (bonus < -HISTORY_MAX) bonus = -HISTORY_MAX;
    const int magnitude = bonus < 0 ? -bonus : bonus;
    entry = static_cast<std::int16_t>(entry + bonus - entry * magnitude / HISTORY_MAX);
}

// The sub-table index of a move, taken before it is made.
int continuation_index(const Board& board, int move);

// What a node's ordering reads: the two continuation sub-tables (of the
// moves one and two plies before) and which tables are in use.
struct OrderContext {
    int previous;  // continuation index of the move one ply before, or CONTINUATION_NONE
    int earlier;   // two plies before
    bool continuation;
    bool capture;
    bool split_losing_captures;  // losing captures after the quiet moves (the main search; quiescence skips them)
};

// The history a quiet move is ordered and reduced by: butterfly plus both
// continuation histories.
int quiet_history(const History& history, const OrderContext& context, const Board& board, int move);

// Scores a list as score_moves_with_killers does, with the quiet moves by
// quiet_history (context.continuation) and the captures by victim and
// capture history, losing ones after the quiets (context.capture).
void score_moves_modern(const History& history, const OrderContext& context, MoveList& list, const Board& board,
                        int hash_move, const Move (&killers)[2], const OrderingTables& ordering);

// A quiet move proved best: bonus to its butterfly and continuation
// entries, malus to those of the quiet moves searched without success.
void record_quiet_histories(History& history, const OrderContext& context, const Board& board, int best_move,
                            const Move* quiets, int quiet_count, int depth);
// A capture cut off: bonus to its entry, malus to the captures searched before it.
void record_capture_histories(History& history, const Board& board, int best_move, const Move* captures,
                              int capture_count, int depth);

}  // namespace modern
