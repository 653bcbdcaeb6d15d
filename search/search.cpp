// The main search below the root, with the verification search behind the
// null move, the enhanced transposition cut-off probe and the child depth rule.
#include "search/search.h"

#include "attack/attack_info.h"
#include "attack/see.h"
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
#include "search/ordering.h"
#include "search/pv.h"
#include "search/qsearch.h"
#include "search/records.h"
#include "search/static_eval.h"
#include "search/tt.h"

namespace {

constexpr int FULL_NODE_DEPTH = 4;  // from here on a node polls, builds its list up front and runs the ETC pass
constexpr int ETC_DEPTH = 4;
constexpr int NULL_MOVE_MIN_DEPTH = 2;
constexpr int WHITE_SEVENTH_RANK = 6;
constexpr int BLACK_SEVENTH_RANK = 1;

// Modern mode's pruning and reduction constants (centipawns, plies).
constexpr int REVERSE_FUTILITY_DEPTH = 7;
constexpr int REVERSE_FUTILITY_MARGIN = 80;  // per ply of depth
constexpr int RAZOR_DEPTH = 3;
constexpr int RAZOR_MARGIN_BASE = 150;
constexpr int RAZOR_MARGIN = 150;  // per ply
constexpr int FUTILITY_DEPTH = 5;
constexpr int FUTILITY_MARGIN_BASE = 60;
constexpr int FUTILITY_MARGIN = 90;  // per ply
constexpr int LATE_MOVE_PRUNING_DEPTH = 4;
constexpr int LMR_MIN_DEPTH = 3;
constexpr int IIR_MIN_DEPTH = 4;
constexpr int NULL_MOVE_DEPTH_DIVISOR = 4;
constexpr int NULL_MOVE_EVAL_DIVISOR = 200;
constexpr int NULL_MOVE_EVAL_STEPS = 3;
constexpr int QUIETS_KEPT = 32;  // quiet moves remembered for the history malus
constexpr int LMR_TABLE_SIZE = 64;

// The natural logarithm, for the reduction table built at compile time.
constexpr double ln(double x) {
    const double y = (x - 1.0) / (x + 1.0);
    const double y2 = y * y;
    double term = y, sum = 0.0;
    for (int k = 1; k < 400; k += 2) {
        sum += term / k;
        term *= y2;
    }
    return 2.0 * sum;
}

// Late-move reductions by depth and move number: slow growth in both, so
// that only late moves at deep nodes lose several plies.
struct ReductionTable {
    std::int8_t r[LMR_TABLE_SIZE][LMR_TABLE_SIZE];
};
// Each logarithm is taken once: 64 x 64 pairs of series exceed clang's
// compile-time step limit.
constexpr ReductionTable LMR_TABLE = [] {
    double logs[LMR_TABLE_SIZE] = {};
    for (int i = 1; i < LMR_TABLE_SIZE; i++) logs[i] = ln(i);
    ReductionTable t{};
    for (int d = 1; d < LMR_TABLE_SIZE; d++)
        for (int m = 1; m < LMR_TABLE_SIZE; m++) t.r[d][m] = static_cast<std::int8_t>(0.75 + logs[d] * logs[m] / 2.25);
    return t;
}();

// Quiet moves tried at depth <= LATE_MOVE_PRUNING_DEPTH before the rest are skipped.
constexpr int late_move_count(int depth) { return 3 + depth * depth; }

bool move_is_quiet(const Board& board, int move) {
    return (move & MOVE_PROMOTION) == 0 && board.squares[move_to_square(move)] == EMPTY;
}

// The bound a table entry may cut with at the given depth, or 0. A shallower
// entry still counts when it proves a mate for or against the side to move.
int usable_bound(int entry_depth, int entry_bound, int entry_value, int depth, bool lower_mates) {
    if (entry_depth >= depth) return entry_bound;
    if (entry_value < -SCORE_MATE_LIMIT && (entry_bound & BOUND_UPPER)) return BOUND_UPPER;
    if (lower_mates && entry_value > SCORE_MATE_LIMIT && (entry_bound & BOUND_LOWER)) return BOUND_LOWER;
    return 0;
}

void copy_pv(Move* dst, const Move* src) {
    int i = 0;
    while (i < PV_SIZE - 1 && src[i] != MOVE_NONE) {
        dst[i] = src[i];
        i++;
    }
    dst[i] = MOVE_NONE;
}

// Modern has the static evaluation at hand; Classic evaluates only when the
// "fail high" rule asks for it.
template <bool MODERN>
bool null_move_allowed(Search& s, const Board& board, int static_value, int beta, int depth, int node_kind,
                       bool in_check) {
    const SearchSettings& settings = s.settings;
    if (settings.null_move == NullMoveMode::NEVER) return false;
    if (depth < NULL_MOVE_MIN_DEPTH || node_kind == NODE_PV || in_check) return false;
    if (is_mate_score(beta) || !side_has_pieces(board)) return false;
    if (settings.null_move != NullMoveMode::FAIL_HIGH) return true;
    if constexpr (MODERN)
        return static_value >= beta;
    else
        return evaluate_position(board, s.eval_cache) >= beta;
}

// The null move's depth reduction: deeper nodes and larger margins over beta
// reduce more.
int modern_null_reduction(const Search& s, int static_value, int beta, int depth) {
    if (!s.settings.modern.adaptive_null_move) return s.settings.null_move_reduction;
    int by_margin = (static_value - beta) / NULL_MOVE_EVAL_DIVISOR;
    if (by_margin > NULL_MOVE_EVAL_STEPS) by_margin = NULL_MOVE_EVAL_STEPS;
    if (by_margin < 0) by_margin = 0;
    return 3 + depth / NULL_MOVE_DEPTH_DIVISOR + by_margin;
}

// A child's search. At the horizon it goes straight to quiescence, so that
// the many horizon nodes skip the main search's entry and exit.
template <bool MODERN>
[[gnu::always_inline]] inline int child_search(Search& s, Board& board, int alpha, int beta, int depth, int height,
                                               Move* pv, int node_kind) {
    if (depth <= 0)
        return quiescence_search<MODERN>(s, board, alpha, beta, height, pv, s.settings.checks_at_depth_zero);
    return alpha_beta_search<MODERN>(s, board, alpha, beta, depth, height, pv, node_kind);
}

}  // namespace

int child_depth(const SearchSettings& settings, int move, Board& board, int depth, bool in_check, bool single_reply) {
    int d = depth - 1;
    const bool single_reply_extension = settings.single_reply_extension;
    if (single_reply_extension && gives_check(board, move)) d++;
    if (!single_reply_extension && in_check) d++;
    if (single_reply_extension && single_reply) d++;
    if (settings.pawn_push_extension && (board.squares[move_from_square(move)] & PAWN_FLAGS)) {
        const int rank = rank_of(move_to_square(move));
        const bool seventh = board.side == WHITE ? rank == WHITE_SEVENTH_RANK : rank == BLACK_SEVENTH_RANK;
        if (seventh && static_exchange(board, move) >= 0) d++;
    }
    // Extensions only cancel the ply's reduction; a line never deepens.
    if (d < 0) d = 0;
    if (d > depth) d = depth;
    return d;
}

template <bool MODERN>
int etc_probe(Search& s, Board& board, Move* pv, int depth, int alpha, int /*beta*/, int height, int node_kind) {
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
    return height >= MAX_SEARCH_HEIGHT ? static_eval<MODERN>(s, board, height) : ETC_UNKNOWN;
}

template <bool MODERN>
int verification_search(Search& s, Board& board, int alpha, int beta, int depth, int height, Move* pv, int node_kind,
                        int hash_move, int& best_move_out) {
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
        note_move<MODERN>(s, board, m, undo, height + 1);
        const int v = -child_search<MODERN>(s, board, -beta, -alpha, d, height + 1, child_pv, -node_kind);
        unmake_move(board, m, undo);
        if (s.abort_search) return 0;
        if (better_child(v, m, child_pv, best, alpha, beta, best_move_out, pv)) return best;
    }

    // Without a legal move the value is 0.
    return best == SCORE_NONE ? 0 : best;
}

template <bool MODERN>
int alpha_beta_search(Search& s, Board& board, int alpha, int beta, int depth, int height, Move* pv, int node_kind) {
    // The horizon: quiescence counts its own node.
    if (depth <= 0)
        return quiescence_search<MODERN>(s, board, alpha, beta, height, pv, s.settings.checks_at_depth_zero);

    // Count the node, and check at every node: the main thread polls, a
    // helper looks at the stop signal.
    const bool full_node = depth >= FULL_NODE_DEPTH || node_kind == NODE_PV;
    pv[0] = MOVE_NONE;
    if (count_and_check(s)) return 0;
    if constexpr (MODERN) note_height(s, height);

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

    if (height >= MAX_SEARCH_HEIGHT) return static_eval<MODERN>(s, board, height);

    AttackInfo info;
    compute_attack_info(info, board);
    const bool in_check = info.checker_count > 0;
    bool single_reply = false;

    // Modern: the static evaluation, and the node pruned outright when it
    // lies far outside the window.
    [[maybe_unused]] const ModernFeatures& features = s.settings.modern;
    [[maybe_unused]] int static_value = SCORE_NONE;
    if constexpr (MODERN) {
        if (!in_check) static_value = static_eval<MODERN>(s, board, height);
        if (node_kind != NODE_PV && !in_check && !is_mate_score(beta) && !is_mate_score(alpha)) {
            if (features.reverse_futility && depth <= REVERSE_FUTILITY_DEPTH &&
                static_value - REVERSE_FUTILITY_MARGIN * depth >= beta)
                return static_value;
            if (features.razoring && depth <= RAZOR_DEPTH &&
                static_value + RAZOR_MARGIN_BASE + RAZOR_MARGIN * depth <= alpha) {
                const int v =
                    quiescence_search<MODERN>(s, board, alpha, alpha + 1, height, pv, s.settings.checks_at_depth_zero);
                if (s.abort_search) return 0;
                if (v <= alpha) return v;
            }
        }
        // No move from the table: a shallower search is as good a guess.
        if (features.internal_iterative_reduction && hash_move == MOVE_NONE && depth >= IIR_MIN_DEPTH) depth--;
    }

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
    [[maybe_unused]] int moves_searched = 0;
    [[maybe_unused]] int quiets_seen = 0;
    [[maybe_unused]] int quiets_kept = 0;
    [[maybe_unused]] Move quiets_tried[QUIETS_KEPT];

    // Enhanced transposition cut-off: the children's table entries, in list order.
    if (depth >= ETC_DEPTH) {
        for (int i = 0; i < list.count; i++) {
            const int m = list.moves[i];
            const int d = child_depth(s.settings, m, board, depth, in_check, single_reply);
            make_move(board, undo, m);
            note_move<MODERN>(s, board, m, undo, height + 1);
            const int v = -etc_probe<MODERN>(s, board, child_pv, d, -beta, -alpha, height + 1, -node_kind);
            unmake_move(board, m, undo);
            if (better_child(v, m, child_pv, best, alpha, beta, best_move, pv)) goto record;
        }
    }

    // Null move, verified in thin endgames where zugzwang is likely.
    if (null_move_allowed<MODERN>(s, board, static_value, beta, depth, node_kind, in_check)) {
        int reduction;
        if constexpr (MODERN)
            reduction = modern_null_reduction(s, static_value, beta, depth);
        else
            reduction = s.settings.null_move_reduction;
        const int d = depth - reduction - 1;
        make_null_move(board, undo);
        note_null_move<MODERN>(s, height + 1);
        const int v = d > 0
                          ? -alpha_beta_search<MODERN>(s, board, -beta, -beta + 1, d, height + 1, child_pv, -NODE_SCOUT)
                          : -quiescence_search<MODERN>(s, board, -beta, -beta + 1, height + 1, child_pv,
                                                       s.settings.checks_below_null);
        unmake_null_move(board, undo);
        if (s.abort_search) return 0;
        if (v >= beta) {
            if (either_side_weak(board) && depth - reduction > 0) {
                int verified_move = MOVE_NONE;
                const int t = verification_search<MODERN>(s, board, alpha, beta, depth - reduction, height, child_pv,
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
        // Modern: quiet moves that are neither the table's move, a killer nor
        // a check may be skipped near the leaves, or searched shallower.
        [[maybe_unused]] bool reducible = false;
        [[maybe_unused]] bool quiet = false;
        if constexpr (MODERN) {
            quiet = move_is_quiet(board, m);
            if (quiet) {
                quiets_seen++;
                const bool plain = !in_check && m != hash_move && m != s.ordering.killers[height][0] &&
                                   m != s.ordering.killers[height][1] && !gives_check(board, m);
                if (plain && node_kind != NODE_PV && best != SCORE_NONE && best > -SCORE_MATE_LIMIT) {
                    if (features.late_move_pruning && depth <= LATE_MOVE_PRUNING_DEPTH &&
                        quiets_seen > late_move_count(depth))
                        continue;
                    if (features.futility_pruning && depth <= FUTILITY_DEPTH &&
                        static_value + FUTILITY_MARGIN_BASE + FUTILITY_MARGIN * depth <= alpha)
                        continue;
                }
                reducible = plain && features.late_move_reductions && depth >= LMR_MIN_DEPTH;
            }
        }
        const int d = child_depth(s.settings, m, board, depth, in_check, single_reply);
        make_move(board, undo, m);
        note_move<MODERN>(s, board, m, undo, height + 1);
        // Quiescence does not probe the table.
        if (d > 0) hash_prefetch(*s.tt, board.key);
        int v;
        if (best == SCORE_NONE) {
            v = -child_search<MODERN>(s, board, -beta, -alpha, d, height + 1, child_pv, -node_kind);
        } else {
            const int scout_kind = node_kind == NODE_PV ? NODE_SCOUT : -node_kind;
            int r = 0;
            if constexpr (MODERN) {
                if (reducible) {
                    const int index = moves_searched < LMR_TABLE_SIZE ? moves_searched : LMR_TABLE_SIZE - 1;
                    r = LMR_TABLE.r[depth < LMR_TABLE_SIZE ? depth : LMR_TABLE_SIZE - 1][index];
                    if (node_kind == NODE_PV) r--;
                    if (r > d - 1) r = d - 1;
                    if (r < 0) r = 0;
                }
            }
            v = -child_search<MODERN>(s, board, -alpha - 1, -alpha, d - r, height + 1, child_pv, scout_kind);
            if constexpr (MODERN) {
                if (r > 0 && !s.abort_search && v > alpha)
                    v = -child_search<MODERN>(s, board, -alpha - 1, -alpha, d, height + 1, child_pv, scout_kind);
            }
            if (!s.abort_search && alpha < v && v < beta)
                v = -child_search<MODERN>(s, board, -beta, -alpha, d, height + 1, child_pv, NODE_PV);
        }
        unmake_move(board, m, undo);
        if (s.abort_search) return 0;
        if constexpr (MODERN) moves_searched++;
        if (better_child(v, m, child_pv, best, alpha, beta, best_move, pv)) {
            // The quiet moves tried before the one that cut off learn that they did not.
            if constexpr (MODERN) {
                if (features.history_malus && quiet)
                    for (int i = 0; i < quiets_kept; i++) record_bad_quiet(s.ordering, quiets_tried[i], board, depth);
            }
            break;
        }
        if constexpr (MODERN) {
            if (quiet && quiets_kept < QUIETS_KEPT) quiets_tried[quiets_kept++] = static_cast<Move>(m);
        }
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

template int alpha_beta_search<false>(Search&, Board&, int, int, int, int, Move*, int);
template int alpha_beta_search<true>(Search&, Board&, int, int, int, int, Move*, int);
template int verification_search<false>(Search&, Board&, int, int, int, int, Move*, int, int, int&);
template int verification_search<true>(Search&, Board&, int, int, int, int, Move*, int, int, int&);
template int etc_probe<false>(Search&, Board&, Move*, int, int, int, int, int);
template int etc_probe<true>(Search&, Board&, Move*, int, int, int, int, int);
