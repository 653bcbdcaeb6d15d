// Modern's main search below the root: Classic's skeleton (table, enhanced
// transposition cut-off, null move with verification, extensions) with
// static-evaluation pruning, razoring, adaptive null move, internal
// iterative reduction, late-move pruning and reductions and the history
// malus, over the search stack.
#include "search/modern/search.h"

#include <cstring>

#include "attack/attack_info.h"
#include "attack/see.h"
#include "base/score.h"
#include "board/board.h"
#include "board/draw.h"
#include "board/make_move.h"
#include "movegen/evasions.h"
#include "movegen/generate.h"
#include "movegen/legality.h"
#include "movegen/move_list.h"
#include "search/best_child.h"
#include "search/modern/constants.h"
#include "search/modern/eval.h"
#include "search/modern/history.h"
#include "search/modern/order.h"
#include "search/modern/stack.h"
#include "search/node.h"
#include "search/ordering.h"
#include "search/pv.h"
#include "search/records.h"
#include "search/tt.h"

namespace modern {

namespace {

constexpr int FULL_NODE_DEPTH = 4;  // from here on a node builds its list up front and runs the ETC pass
constexpr int ETC_DEPTH = 4;
constexpr int NULL_MOVE_MIN_DEPTH = 2;

// Whether PV nodes take cut-offs from the table: Modern's own switch, or
// "Complete PV" off.
bool pv_table_cutoffs(const SearchWorker& s) { return s.settings.modern.pv_table_cutoffs || !s.settings.complete_pv; }

bool move_is_quiet(const Board& board, int move) {
    return (move & MOVE_PROMOTION) == 0 && board.squares[move_to_square(move)] == EMPTY;
}

bool null_move_allowed(const SearchWorker& s, const Board& board, int static_value, int beta, int depth, int node_kind,
                       bool in_check) {
    const SearchSettings& settings = s.settings;
    if (settings.null_move == NullMoveMode::NEVER) return false;
    if (depth < NULL_MOVE_MIN_DEPTH || node_kind == NODE_PV || in_check) return false;
    if (is_mate_score(beta) || !side_has_pieces(board)) return false;
    if (settings.null_move != NullMoveMode::FAIL_HIGH) return true;
    return static_value >= beta;
}

// The null move's depth reduction: deeper nodes and larger margins over beta
// reduce more.
int null_reduction(const SearchWorker& s, int static_value, int beta, int depth) {
    if (!s.settings.modern.adaptive_null_move) return s.settings.null_move_reduction;
    int by_margin = (static_value - beta) / NULL_MOVE_EVAL_DIVISOR;
    if (by_margin > NULL_MOVE_EVAL_STEPS) by_margin = NULL_MOVE_EVAL_STEPS;
    if (by_margin < 0) by_margin = 0;
    return NULL_MOVE_BASE_REDUCTION + depth / NULL_MOVE_DEPTH_DIVISOR + by_margin;
}

// A child's search. At the horizon it goes straight to quiescence, so that
// the many horizon nodes skip the main search's entry and exit.
[[gnu::always_inline]] inline int child_search(SearchWorker& s, Board& board, int alpha, int beta, int depth,
                                               int height, Move* pv, int node_kind) {
    if (depth <= 0) return quiescence_search(s, board, alpha, beta, height, pv, s.settings.checks_at_depth_zero);
    return alpha_beta_search(s, board, alpha, beta, depth, height, pv, node_kind);
}

// Reverse futility (far above beta: the static value) and razoring (far
// below alpha: a quiescence search that confirms it). True with the node's
// value when either ends the node.
[[gnu::always_inline]] inline bool pruned_by_static_eval(SearchWorker& s, Board& board, int alpha, int beta, int depth,
                                                         int height, Move* pv, int static_value, bool improving,
                                                         int& value) {
    const ModernFeatures& features = s.settings.modern;
    const bool decided = features.decisive_positions && (beta > DECISIVE_WINDOW || beta < -DECISIVE_WINDOW);
    if (features.reverse_futility && depth <= REVERSE_FUTILITY_DEPTH && !decided &&
        static_value - REVERSE_FUTILITY_MARGIN * (depth - improving) >= beta) {
        value = static_value;
        return true;
    }
    if (features.razoring && depth <= RAZOR_DEPTH && static_value + RAZOR_MARGIN_BASE + RAZOR_MARGIN * depth <= alpha) {
        const int v = quiescence_search(s, board, alpha, alpha + 1, height, pv, s.settings.checks_at_depth_zero);
        if (s.abort_search) {
            value = 0;
            return true;
        }
        if (v <= alpha) {
            value = v;
            return true;
        }
    }
    return false;
}

// A plain quiet move skipped near the leaves: late in the list (late move
// pruning), or hopeless by the static value (futility).
[[gnu::always_inline]] inline bool quiet_move_pruned(const ModernFeatures& features, int depth, int quiets_seen,
                                                     int static_value, int alpha, bool improving, bool declining) {
    if (features.late_move_pruning && depth <= LATE_MOVE_PRUNING_DEPTH &&
        quiets_seen > late_move_count(depth) / (declining ? 2 : 1))
        return true;
    return features.futility_pruning && depth <= FUTILITY_DEPTH &&
           static_value + FUTILITY_MARGIN_BASE + FUTILITY_MARGIN * depth + FUTILITY_IMPROVING_MARGIN * improving <=
               alpha;
}

// A move that gives away more material by its exchange value than the
// depth can win back: captures may lose more the deeper the node, quiet
// moves less.
[[gnu::always_inline]] inline bool loses_exchange(const Board& board, int move, bool quiet, int depth) {
    return !exchange_at_least(board, move, quiet ? -SEE_QUIET_MARGIN * depth : -SEE_CAPTURE_MARGIN * depth * depth);
}

// The late-move reduction of a reducible quiet move searched at child depth
// d: by depth and move number, one less at PV nodes, never to the horizon.
[[gnu::always_inline]] inline int late_move_reduction(int depth, int moves_searched, int node_kind, int d,
                                                      bool declining) {
    const int index = moves_searched < LMR_TABLE_SIZE ? moves_searched : LMR_TABLE_SIZE - 1;
    int r = LMR_TABLE.r[depth < LMR_TABLE_SIZE ? depth : LMR_TABLE_SIZE - 1][index];
    if (node_kind == NODE_PV) r--;
    if (declining) r++;
    if (r > d - 1) r = d - 1;
    if (r < 0) r = 0;
    return r;
}

// Whether the static value rose over the side's previous move: against the
// entry two heights up, or four when that one was in check. Unknown counts
// as not improving.
bool static_value_rose(const Stack& stack, int height, int static_value) {
    if (height >= 2 && stack.plies[height - 2].static_eval != SCORE_NONE)
        return static_value > stack.plies[height - 2].static_eval;
    if (height >= 4 && stack.plies[height - 4].static_eval != SCORE_NONE)
        return static_value > stack.plies[height - 4].static_eval;
    return false;
}

int etc_probe(SearchWorker& s, Board& board, Move* pv, int depth, int alpha, int height, int node_kind) {
    pv[0] = MOVE_NONE;
    if (is_draw(board)) return 0;
    AttackInfo info;
    compute_attack_info(info, board);
    if (info.checker_count > 0) {
        MoveList list;
        if (!gen_check_evasions(board, list, info, true)) return height - SCORE_MATE;
    }
    if (board.fifty_count >= FIFTY_MOVE_PLIES) return 0;
    int entry_move, entry_depth, entry_bound, entry_value;
    if (depth >= 1 && (pv_table_cutoffs(s) || node_kind != NODE_PV) &&
        hash_probe(*s.tt, board.key, entry_move, entry_depth, entry_bound, entry_value)) {
        // Only what bounds the child from above helps the parent.
        const int bound = usable_bound(entry_depth, entry_bound, entry_value, depth, false);
        if (bound != 0) {
            const int value = score_from_table(entry_value, height);
            if (bound == BOUND_EXACT || ((bound & BOUND_UPPER) && value <= alpha)) return value;
        }
    }
    return height >= MAX_SEARCH_HEIGHT ? static_eval(s, board, height) : ETC_UNKNOWN;
}

int verification_search(SearchWorker& s, Board& board, int alpha, int beta, int depth, int height, Move* pv,
                        int node_kind, int hash_move, int& best_move_out) {
    count_node(s);
    pv[0] = MOVE_NONE;
    AttackInfo info;
    compute_attack_info(info, board);
    best_move_out = MOVE_NONE;
    int best = SCORE_NONE;
    Ply& ply = s.stack.plies[height];

    MoveList list;
    gen_pseudo_legal(board, list);
    order_moves(s, order_context(s, height, true), list, board, hash_move, ply.killers);

    // Every move with the full window; no scout searches.
    Move child_pv[PV_SIZE];
    for (int m = move_list_pick_best(list); m != MOVE_NONE; m = move_list_pick_best(list)) {
        if (!pseudo_move_legal(board, m, info)) continue;
        const int d = child_depth(s.settings, m, board, depth, false, false);
        ply.continuation = continuation_index(board, m);
        UndoRecord undo;
        make_move(board, undo, m);
        note_move(s, board, m, undo, height + 1);
        ply.move = static_cast<Move>(m);
        const int v = -child_search(s, board, -beta, -alpha, d, height + 1, child_pv, -node_kind);
        unmake_move(board, m, undo);
        if (s.abort_search) return 0;
        if (better_child(v, m, child_pv, best, alpha, beta, best_move_out, pv)) return best;
    }

    // Without a legal move the value is 0.
    return best == SCORE_NONE ? 0 : best;
}

enum class NullStep { NONE, VERIFIED, CUT, ABORT };

// The null move and, in thin endgames where zugzwang is likely, the
// verification search behind a fail high. VERIFIED: best, best_move and pv
// hold the verified cut (recorded as a good move); CUT: best holds the null
// move's bound (stored only).
[[gnu::always_inline]] inline NullStep null_move_step(SearchWorker& s, Board& board, int alpha, int beta, int depth,
                                                      int height, int static_value, int hash_move, Move* pv, int& best,
                                                      int& best_move) {
    Move child_pv[PV_SIZE];
    UndoRecord undo;
    const int reduction = null_reduction(s, static_value, beta, depth);
    const int d = depth - reduction - 1;
    make_null_move(board, undo);
    note_null_move(s, height + 1);
    s.stack.plies[height].move = MOVE_NONE;
    s.stack.plies[height].continuation = CONTINUATION_NONE;
    const int v =
        d > 0 ? -alpha_beta_search(s, board, -beta, -beta + 1, d, height + 1, child_pv, -NODE_SCOUT)
              : -quiescence_search(s, board, -beta, -beta + 1, height + 1, child_pv, s.settings.checks_below_null);
    unmake_null_move(board, undo);
    if (s.abort_search) return NullStep::ABORT;
    if (v < beta) return NullStep::NONE;
    if (either_side_weak(board) && depth - reduction > 0) {
        int verified_move = MOVE_NONE;
        const int t = verification_search(s, board, alpha, beta, depth - reduction, height, child_pv, NODE_SCOUT,
                                          hash_move, verified_move);
        if (s.abort_search) return NullStep::ABORT;
        if (t < beta) return NullStep::NONE;
        best = t;
        best_move = verified_move;
        copy_pv(pv, child_pv);
        return NullStep::VERIFIED;
    }
    // A null-move result never becomes a mate score.
    best = v > SCORE_MATE_LIMIT ? SCORE_MATE_LIMIT : v;
    best_move = MOVE_NONE;
    return NullStep::CUT;
}

}  // namespace

int alpha_beta_search(SearchWorker& s, Board& board, int alpha, int beta, int depth, int height, Move* pv,
                      int node_kind) {
    // The horizon: quiescence counts its own node.
    if (depth <= 0) return quiescence_search(s, board, alpha, beta, height, pv, s.settings.checks_at_depth_zero);

    // Count the node, and check at every node: the main thread polls, a
    // helper looks at the stop signal.
    const bool full_node = depth >= FULL_NODE_DEPTH || node_kind == NODE_PV;
    pv[0] = MOVE_NONE;
    if (count_and_check(s)) return 0;
    note_height(s, height);

    if (is_draw(board)) return 0;

    // Mate-distance pruning.
    int mate_bound;
    if (mate_distance_prune(height - SCORE_MATE, SCORE_MATE - 1 - height, alpha, beta, mate_bound)) return mate_bound;

    // The table's move, and its cut-off where the entry is deep enough.
    int hash_move = MOVE_NONE;
    int entry_move, entry_depth, entry_bound, entry_value;
    if (hash_probe(*s.tt, board.key, entry_move, entry_depth, entry_bound, entry_value)) {
        hash_move = entry_move;
        if (pv_table_cutoffs(s) || node_kind != NODE_PV) {
            const int bound = usable_bound(entry_depth, entry_bound, entry_value, depth, true);
            if (bound != 0) {
                const int value = score_from_table(entry_value, height);
                if (bound == BOUND_EXACT || ((bound & BOUND_LOWER) && value >= beta) ||
                    ((bound & BOUND_UPPER) && value <= alpha))
                    return value;
            }
        }
    }

    if (height >= MAX_SEARCH_HEIGHT) return static_eval(s, board, height);

    AttackInfo info;
    compute_attack_info(info, board);
    const bool in_check = info.checker_count > 0;
    bool single_reply = false;
    Ply& ply = s.stack.plies[height];
    const ModernFeatures& features = s.settings.modern;

    // The static evaluation, and the node pruned outright when it lies far
    // outside the window.
    int static_value = in_check ? SCORE_NONE : static_eval(s, board, height);
    // Leaning the way searches with the same pawns ended.
    if (features.correction_history && !in_check) static_value = corrected_static_eval(s, board, height, static_value);
    ply.static_eval = static_value;
    // Improving widens the margins; declining (switch on, not improving)
    // prunes and reduces more. Both false with the switch off.
    const bool improving = features.improving && !in_check && static_value_rose(s.stack, height, static_value);
    const bool declining = features.improving && !improving;
    if (node_kind != NODE_PV && !in_check && !is_mate_score(beta) && !is_mate_score(alpha)) {
        int value;
        if (pruned_by_static_eval(s, board, alpha, beta, depth, height, pv, static_value, improving, value))
            return value;
    }
    // No move from the table: a shallower search is as good a guess.
    if (features.internal_iterative_reduction && hash_move == MOVE_NONE && depth >= IIR_MIN_DEPTH) depth--;

    // Legal moves up front in check and at full nodes.
    MoveList list;
    bool list_is_legal = false;
    if (in_check) {
        gen_check_evasions(board, list, info, false);
        if (list.count == 0) return height - SCORE_MATE;
        single_reply = list.count == 1;
        list_is_legal = true;
    } else if (full_node) {
        gen_pseudo_legal(board, list);
        filter_legal(list, board, info);
        if (list.count == 0) return 0;
        list_is_legal = true;
    }

    const int old_alpha = alpha;
    int best = SCORE_NONE;
    int best_move = MOVE_NONE;
    Move child_pv[PV_SIZE];
    UndoRecord undo;
    int moves_searched = 0;
    int quiets_seen = 0;
    int quiets_kept = 0;
    Move quiets_tried[QUIETS_KEPT];
    int captures_kept = 0;
    Move captures_tried[CAPTURES_KEPT];
    const OrderContext order = order_context(s, height, true);

    // Enhanced transposition cut-off: the children's table entries, in list order.
    if (depth >= ETC_DEPTH) {
        // Every child's entry asked for first, so that the probes' memory
        // waits overlap instead of following one another.
        for (int i = 0; i < list.count; i++) hash_prefetch(*s.tt, key_after(board, list.moves[i]));
        for (int i = 0; i < list.count; i++) {
            const int m = list.moves[i];
            const int d = child_depth(s.settings, m, board, depth, in_check, single_reply);
            make_move(board, undo, m);
            // The probe evaluates only at the deepest height; elsewhere the
            // child's entry on the network stack is written when the move is searched.
            if (height + 1 >= MAX_SEARCH_HEIGHT) note_move(s, board, m, undo, height + 1);
            const int v = -etc_probe(s, board, child_pv, d, -beta, height + 1, -node_kind);
            unmake_move(board, m, undo);
            if (better_child(v, m, child_pv, best, alpha, beta, best_move, pv)) goto record;
        }
    }

    // Null move, verified in thin endgames where zugzwang is likely.
    if (null_move_allowed(s, board, static_value, beta, depth, node_kind, in_check)) {
        switch (null_move_step(s, board, alpha, beta, depth, height, static_value, hash_move, pv, best, best_move)) {
            case NullStep::ABORT:
                return 0;
            case NullStep::VERIFIED:
                goto record;
            case NullStep::CUT:
                goto store;
            case NullStep::NONE:
                break;
        }
    }

    // The moves, best first; scout searches after the first, re-searched
    // with the full window when they land inside it. Elsewhere than at full
    // nodes the list is pseudo-legal and each move is tested when it is picked.
    if (!in_check && !full_node) gen_pseudo_legal(board, list);
    order_moves(s, order, list, board, hash_move, ply.killers);
    for (int m = move_list_pick_best(list); m != MOVE_NONE; m = move_list_pick_best(list)) {
        if (!list_is_legal && !pseudo_move_legal(board, m, info)) continue;
        // Quiet moves that are neither the table's move, a killer nor a
        // check may be skipped near the leaves, or searched shallower.
        bool reducible = false;
        const bool quiet = move_is_quiet(board, m);
        if (quiet) {
            quiets_seen++;
            // Whether the move checks is asked only where the answer can
            // prune or reduce it, since that is the costly part.
            const bool candidate = !in_check && m != hash_move && m != ply.killers[0] && m != ply.killers[1];
            const bool may_prune =
                candidate && node_kind != NODE_PV && best != SCORE_NONE && best > -SCORE_MATE_LIMIT &&
                quiet_move_pruned(features, depth, quiets_seen, static_value, alpha, improving, declining);
            const bool may_reduce = candidate && features.late_move_reductions && depth >= LMR_MIN_DEPTH;
            const bool plain = (may_prune || may_reduce) && !gives_check(board, m);
            if (may_prune && plain) continue;
            reducible = may_reduce && plain;
        } else if (features.reduce_losing_captures && features.late_move_reductions && depth >= LMR_MIN_DEPTH &&
                   !in_check && m != hash_move && !move_is_promotion(m) && !exchange_at_least(board, m, 0)) {
            // A capture that loses material is no likelier to matter than a quiet move.
            reducible = true;
        }
        if (features.see_pruning && node_kind != NODE_PV && !in_check && depth <= SEE_PRUNING_DEPTH &&
            best != SCORE_NONE && best > -SCORE_MATE_LIMIT && m != hash_move && loses_exchange(board, m, quiet, depth))
            continue;
        const int d = child_depth(s.settings, m, board, depth, in_check, single_reply);
        const bool capture = !quiet && (move_is_en_passant(m) || board.squares[move_to_square(m)] != EMPTY);
        ply.continuation = continuation_index(board, m);
        make_move(board, undo, m);
        note_move(s, board, m, undo, height + 1);
        ply.move = static_cast<Move>(m);
        // Quiescence does not probe the table.
        if (d > 0) hash_prefetch(*s.tt, board.key);
        int v;
        if (best == SCORE_NONE) {
            v = -child_search(s, board, -beta, -alpha, d, height + 1, child_pv, -node_kind);
        } else {
            const int scout_kind = node_kind == NODE_PV ? NODE_SCOUT : -node_kind;
            const int r = reducible ? late_move_reduction(depth, moves_searched, node_kind, d, declining) : 0;
            v = -child_search(s, board, -alpha - 1, -alpha, d - r, height + 1, child_pv, scout_kind);
            if (r > 0 && !s.abort_search && v > alpha)
                v = -child_search(s, board, -alpha - 1, -alpha, d, height + 1, child_pv, scout_kind);
            if (!s.abort_search && alpha < v && v < beta)
                v = -child_search(s, board, -beta, -alpha, d, height + 1, child_pv, NODE_PV);
        }
        unmake_move(board, m, undo);
        if (s.abort_search) return 0;
        moves_searched++;
        if (better_child(v, m, child_pv, best, alpha, beta, best_move, pv)) {
            // The quiet moves tried before the one that cut off learn that they did not.
            if (features.history_malus && quiet && !features.continuation_history)
                for (int i = 0; i < quiets_kept; i++) record_bad_quiet(s.ordering, quiets_tried[i], board, depth);
            break;
        }
        if (quiet && quiets_kept < QUIETS_KEPT) quiets_tried[quiets_kept++] = static_cast<Move>(m);
        if (capture && captures_kept < CAPTURES_KEPT) captures_tried[captures_kept++] = static_cast<Move>(m);
    }

    // Every pseudo-legal move was illegal: stalemate.
    if (best == SCORE_NONE) best = 0;

record:
    // The quiet move that proved best teaches the killers and the history.
    if (best_move != MOVE_NONE) {
        if (!features.continuation_history) {
            record_good_move_with_killers(s.ordering, ply.killers, best_move, board, depth);
        } else if (move_is_quiet(board, best_move)) {
            // Modern's own tables instead: the quiet moves searched before it lose what it gains.
            if (ply.killers[0] != best_move) {
                ply.killers[1] = ply.killers[0];
                ply.killers[0] = static_cast<Move>(best_move);
            }
            record_quiet_histories(s.history, order, board, best_move, quiets_tried, quiets_kept, depth);
        }
        // A capture that proved best: the captures searched before it lose what it gains.
        if (features.capture_history && !move_is_quiet(board, best_move) &&
            (move_is_en_passant(best_move) || board.squares[move_to_square(best_move)] != EMPTY))
            record_capture_histories(s.history, board, best_move, captures_tried, captures_kept, depth);
    }
    // A quiet result teaches the correction history, where its bound says
    // something about the static value: a fail high above it, a fail low below it.
    if (features.correction_history && !in_check && !is_mate_score(best) &&
        (best_move == MOVE_NONE || (move_is_quiet(board, best_move) && !move_is_en_passant(best_move))) &&
        !(best >= beta && best <= static_value) && !(best <= old_alpha && best >= static_value))
        learn_correction(s, board, height, best, static_value, depth);

store:
    // Fail low gives an upper bound, fail high a lower bound.
    {
        const int bound = (best > old_alpha ? BOUND_LOWER : 0) | (best < beta ? BOUND_UPPER : 0);
        s.tt_used += hash_store(*s.tt, board.key, best_move, depth, bound, score_to_table(best, height));
    }
    return best;
}

void stack_clear(Stack& stack) {
    // Every byte, the records' padding too, so that a cleared stack is the
    // same whatever searched on it before (a copied temporary may bring its
    // padding along).
    std::memset(static_cast<void*>(&stack), 0, sizeof stack);
    for (Ply& ply : stack.plies) {
        ply.static_eval = SCORE_NONE;
        ply.move = MOVE_NONE;
        ply.killers[0] = ply.killers[1] = MOVE_NONE;
        ply.continuation = CONTINUATION_NONE;
    }
}

void prepare(SearchWorker& s) {
    s.network = search_network(s.settings);
    stack_clear(s.stack);
    // What one move's search learnt of good moves mostly holds for the next.
    if (!s.settings.modern.keep_history) history_clear(s.history);
}

}  // namespace modern
