// Classic's main search below the root, with the verification search behind
// the null move and the enhanced transposition cut-off probe.
#include "search/classic/search.h"

#include "attack/attack_info.h"
#include "base/score.h"
#include "board/board.h"
#include "board/draw.h"
#include "board/make_move.h"
#include "eval/evaluate.h"
#include "movegen/evasions.h"
#include "movegen/generate.h"
#include "movegen/legality.h"
#include "movegen/move_list.h"
#include "search/best_child.h"
#include "search/node.h"
#include "search/ordering.h"
#include "search/pv.h"
#include "search/records.h"
#include "search/tt.h"

namespace classic {

namespace {

constexpr int FULL_NODE_DEPTH = 4;  // from here on a node polls, builds its list up front and runs the ETC pass
constexpr int ETC_DEPTH = 4;
constexpr int NULL_MOVE_MIN_DEPTH = 2;

bool null_move_allowed(SearchWorker& s, const Board& board, int beta, int depth, int node_kind, bool in_check) {
    const SearchSettings& settings = s.settings;
    if (settings.null_move == NullMoveMode::NEVER) return false;
    if (depth < NULL_MOVE_MIN_DEPTH || node_kind == NODE_PV || in_check) return false;
    if (is_mate_score(beta) || !side_has_pieces(board)) return false;
    if (settings.null_move != NullMoveMode::FAIL_HIGH) return true;
    return evaluate_position(board, s.eval_cache) >= beta;
}

// A child's search. At the horizon it goes straight to quiescence, so that
// the many horizon nodes skip the main search's entry and exit.
[[gnu::always_inline]] inline int child_search(SearchWorker& s, Board& board, int alpha, int beta, int depth,
                                               int height, Move* pv, int node_kind) {
    if (depth <= 0) return quiescence_search(s, board, alpha, beta, height, pv, s.settings.checks_at_depth_zero);
    return alpha_beta_search(s, board, alpha, beta, depth, height, pv, node_kind);
}

}  // namespace

int etc_probe(SearchWorker& s, Board& board, Move* pv, int depth, int alpha, int /*beta*/, int height, int node_kind) {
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
    if (depth >= 1 && (!s.settings.complete_pv || node_kind != NODE_PV) &&
        hash_probe(*s.tt, board.key, entry_move, entry_depth, entry_bound, entry_value)) {
        // Only what bounds the child from above helps the parent.
        const int bound = usable_bound(entry_depth, entry_bound, entry_value, depth, false);
        if (bound != 0) {
            const int value = score_from_table(entry_value, height);
            if (bound == BOUND_EXACT || ((bound & BOUND_UPPER) && value <= alpha)) return value;
        }
    }
    return height >= MAX_SEARCH_HEIGHT ? evaluate_position(board, s.eval_cache) : ETC_UNKNOWN;
}

int verification_search(SearchWorker& s, Board& board, int alpha, int beta, int depth, int height, Move* pv,
                        int node_kind, int hash_move, int& best_move_out) {
    count_node(s);
    pv[0] = MOVE_NONE;
    AttackInfo info;
    compute_attack_info(info, board);
    best_move_out = MOVE_NONE;
    int best = SCORE_NONE;

    MoveList list;
    gen_pseudo_legal(board, list);
    score_moves(s.ordering, list, board, height, hash_move);

    // Every move with the full window; no scout searches.
    Move child_pv[PV_SIZE];
    for (int m = move_list_pick_best(list); m != MOVE_NONE; m = move_list_pick_best(list)) {
        if (!pseudo_move_legal(board, m, info)) continue;
        const int d = child_depth(s.settings, m, board, depth, false, false);
        UndoRecord undo;
        make_move(board, undo, m);
        const int v = -child_search(s, board, -beta, -alpha, d, height + 1, child_pv, -node_kind);
        unmake_move(board, m, undo);
        if (s.abort_search) return 0;
        if (better_child(v, m, child_pv, best, alpha, beta, best_move_out, pv)) return best;
    }

    // Without a legal move the value is 0.
    return best == SCORE_NONE ? 0 : best;
}

int alpha_beta_search(SearchWorker& s, Board& board, int alpha, int beta, int depth, int height, Move* pv,
                      int node_kind) {
    // The horizon: quiescence counts its own node.
    if (depth <= 0) return quiescence_search(s, board, alpha, beta, height, pv, s.settings.checks_at_depth_zero);

    // Count the node, and check at every node: the main thread polls, a
    // helper looks at the stop signal.
    const bool full_node = depth >= FULL_NODE_DEPTH || node_kind == NODE_PV;
    pv[0] = MOVE_NONE;
    if (count_and_check(s)) return 0;

    if (is_draw(board)) return 0;

    // Mate-distance pruning.
    int mate_bound;
    if (mate_distance_prune(height - SCORE_MATE, SCORE_MATE - 1 - height, alpha, beta, mate_bound)) return mate_bound;

    // The table's move, and its cut-off where the entry is deep enough.
    int hash_move = MOVE_NONE;
    int entry_move, entry_depth, entry_bound, entry_value;
    if (hash_probe(*s.tt, board.key, entry_move, entry_depth, entry_bound, entry_value)) {
        hash_move = entry_move;
        if (!s.settings.complete_pv || node_kind != NODE_PV) {
            const int bound = usable_bound(entry_depth, entry_bound, entry_value, depth, true);
            if (bound != 0) {
                const int value = score_from_table(entry_value, height);
                if (bound == BOUND_EXACT || ((bound & BOUND_LOWER) && value >= beta) ||
                    ((bound & BOUND_UPPER) && value <= alpha))
                    return value;
            }
        }
    }

    if (height >= MAX_SEARCH_HEIGHT) return evaluate_position(board, s.eval_cache);

    AttackInfo info;
    compute_attack_info(info, board);
    const bool in_check = info.checker_count > 0;
    bool single_reply = false;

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

    // Enhanced transposition cut-off: the children's table entries, in list order.
    if (depth >= ETC_DEPTH) {
        for (int i = 0; i < list.count; i++) {
            const int m = list.moves[i];
            const int d = child_depth(s.settings, m, board, depth, in_check, single_reply);
            make_move(board, undo, m);
            const int v = -etc_probe(s, board, child_pv, d, -beta, -alpha, height + 1, -node_kind);
            unmake_move(board, m, undo);
            if (better_child(v, m, child_pv, best, alpha, beta, best_move, pv)) goto record;
        }
    }

    // Null move, verified in thin endgames where zugzwang is likely.
    if (null_move_allowed(s, board, beta, depth, node_kind, in_check)) {
        const int reduction = s.settings.null_move_reduction;
        const int d = depth - reduction - 1;
        make_null_move(board, undo);
        const int v =
            d > 0 ? -alpha_beta_search(s, board, -beta, -beta + 1, d, height + 1, child_pv, -NODE_SCOUT)
                  : -quiescence_search(s, board, -beta, -beta + 1, height + 1, child_pv, s.settings.checks_below_null);
        unmake_null_move(board, undo);
        if (s.abort_search) return 0;
        if (v >= beta) {
            if (either_side_weak(board) && depth - reduction > 0) {
                int verified_move = MOVE_NONE;
                const int t = verification_search(s, board, alpha, beta, depth - reduction, height, child_pv,
                                                  NODE_SCOUT, hash_move, verified_move);
                if (s.abort_search) return 0;
                if (t >= beta) {
                    best = t;
                    best_move = verified_move;
                    copy_pv(pv, child_pv);
                    goto record;
                }
            } else {
                // A null-move result never becomes a mate score.
                best = v > SCORE_MATE_LIMIT ? SCORE_MATE_LIMIT : v;
                best_move = MOVE_NONE;
                goto store;
            }
        }
    }

    // The moves, best first; scout searches after the first, re-searched
    // with the full window when they land inside it. Elsewhere than at full
    // nodes the list is pseudo-legal and each move is tested when it is picked.
    if (!in_check && !full_node) gen_pseudo_legal(board, list);
    score_moves(s.ordering, list, board, height, hash_move);
    for (int m = move_list_pick_best(list); m != MOVE_NONE; m = move_list_pick_best(list)) {
        if (!list_is_legal && !pseudo_move_legal(board, m, info)) continue;
        const int d = child_depth(s.settings, m, board, depth, in_check, single_reply);
        make_move(board, undo, m);
        // Quiescence does not probe the table.
        if (d > 0) hash_prefetch(*s.tt, board.key);
        int v;
        if (best == SCORE_NONE) {
            v = -child_search(s, board, -beta, -alpha, d, height + 1, child_pv, -node_kind);
        } else {
            const int scout_kind = node_kind == NODE_PV ? NODE_SCOUT : -node_kind;
            v = -child_search(s, board, -alpha - 1, -alpha, d, height + 1, child_pv, scout_kind);
            if (!s.abort_search && alpha < v && v < beta)
                v = -child_search(s, board, -beta, -alpha, d, height + 1, child_pv, NODE_PV);
        }
        unmake_move(board, m, undo);
        if (s.abort_search) return 0;
        if (better_child(v, m, child_pv, best, alpha, beta, best_move, pv)) break;
    }

    // Every pseudo-legal move was illegal: stalemate.
    if (best == SCORE_NONE) best = 0;

record:
    // The quiet move that proved best teaches the killers and the history.
    if (best_move != MOVE_NONE) record_good_move(s.ordering, best_move, height, board, depth);

store:
    // Fail low gives an upper bound, fail high a lower bound.
    {
        const int bound = (best > old_alpha ? BOUND_LOWER : 0) | (best < beta ? BOUND_UPPER : 0);
        s.tt_used += hash_store(*s.tt, board.key, best_move, depth, bound, score_to_table(best, height));
    }
    return best;
}

void prepare(SearchWorker& s) { s.network = nullptr; }

}  // namespace classic
