// The evaluation Modern's search uses (the network, or the hand-written
// modern evaluation, or the classic one, as the switches say) and the
// network's record of each move made along the search's path.
#pragma once

#include "board/board.h"
#include "board/draw.h"
#include "eval/evaluate.h"
#include "eval/modern.h"
#include "eval/nnue/accumulator.h"
#include "search/modern/constants.h"
#include "search/modern/correction.h"
#include "search/modern/eval_hash.h"
#include "search/modern/history.h"
#include "search/records.h"

namespace modern {

// The network's value, with the hand-written one where it leads.
inline int network_value(SearchWorker& s, const Board& board, int height) {
    const int value = network::stack_evaluate(s.accumulators, *s.network, board, height);
    // The side behind has no piece left but pawns: a mate or a
    // promotion to drive, where the network has learnt little. The
    // hand-written value leads where it sees more, never less, so that
    // trading down into such an ending keeps its worth.
    if (s.settings.modern.decisive_positions && (value > DECISIVE_NETWORK_VALUE || value < -DECISIVE_NETWORK_VALUE) &&
        !colour_has_pieces(board, value > 0 ? board.side ^ 3 : board.side)) {
        const int hand = evaluate_modern(board, s.modern_eval_cache);
        return value > 0 ? (hand > value ? hand : value) : (hand < value ? hand : value);
    }
    return value;
}

inline int static_eval(SearchWorker& s, const Board& board, int height) {
    if (s.network != nullptr) {
        const std::uint64_t key =
            board.key ^ s.network->hash ^ (s.settings.modern.decisive_positions ? EVAL_HASH_DECISIVE_SALT : 0);
        EvalHashEntry& entry = eval_hash_entry(s.eval_hash, key);
        if (entry.key == key) return entry.value;
        entry.key = key;
        entry.value = network_value(s, board, height);
        return entry.value;
    }
    if (s.settings.modern.evaluation) return evaluate_modern(board, s.modern_eval_cache);
    return evaluate_position(board, s.eval_cache);
}

// Where a colour's pieces stand (colour_index 0 White, 1 Black), for the piece correction.
inline std::uint64_t piece_placement(const Board& board, int colour_index) {
    const int colour = colour_index == 0 ? WHITE : BLACK;
    return piece_placement_key(board.slider_squares[colour], board.knight_squares[colour], king_square(board, colour));
}

inline int previous_move_entry(const SearchWorker& s, int height) {
    return height >= 1 ? s.stack.plies[height - 1].continuation : CORRECTION_MOVES - 1;
}
static_assert(CORRECTION_MOVES == CONTINUATION_NONE + 1, "the move correction has an entry for every last move");

// The static value leaning the way searches ended from theirs: in positions
// with the same pawns, and with their switches after the same last move and
// with the same pieces on the same squares.
inline int corrected_static_eval(SearchWorker& s, const Board& board, int height, int raw) {
    const ModernFeatures& features = s.settings.modern;
    int entry = correction_entry(s.correction, board.side, board.pawn_key);
    if (features.move_correction)
        entry += move_correction_entry(s.correction, board.side, previous_move_entry(s, height));
    // The two colours' entries each learn the whole error: half of each.
    if (features.piece_correction)
        entry += (piece_correction_entry(s.correction, board.side, 0, piece_placement(board, 0)) +
                  piece_correction_entry(s.correction, board.side, 1, piece_placement(board, 1))) /
                 2;
    return corrected_value(raw, entry);
}

// A search's lesson, for every correction table corrected_static_eval reads.
inline void learn_correction(SearchWorker& s, const Board& board, int height, int result, int static_value, int depth) {
    const ModernFeatures& features = s.settings.modern;
    update_correction(correction_entry(s.correction, board.side, board.pawn_key), result, static_value, depth);
    if (features.move_correction)
        update_correction(move_correction_entry(s.correction, board.side, previous_move_entry(s, height)), result,
                          static_value, depth);
    if (features.piece_correction)
        for (int c = 0; c < 2; c++)
            update_correction(piece_correction_entry(s.correction, board.side, c, piece_placement(board, c)), result,
                              static_value, depth);
}

// After make_move: the position at child_height is board.
inline void note_move(SearchWorker& s, const Board& board, int move, const UndoRecord& undo, int child_height) {
    if (s.network != nullptr) network::stack_push_move(s.accumulators, *s.network, child_height, board, move, undo);
}

inline void note_null_move(SearchWorker& s, int child_height) {
    if (s.network != nullptr) network::stack_push_null(s.accumulators, child_height);
}

// At the root of an iteration: the sums from scratch.
inline void note_root(SearchWorker& s, const Board& board, int height) {
    if (s.network != nullptr) network::stack_set_root(s.accumulators, *s.network, board, height);
}

}  // namespace modern
