// Modern's root search of one iteration and its aspiration window.
#include "search/root.h"

#include "attack/attack_tables.h"
#include "base/score.h"
#include "board/board.h"
#include "board/make_move.h"
#include "movegen/move_list.h"
#include "search/modern/constants.h"
#include "search/modern/eval.h"
#include "search/modern/history.h"
#include "search/modern/search.h"
#include "search/node.h"
#include "search/pv.h"
#include "search/records.h"

namespace modern {

int root_search(SearchWorker& s, MoveList& list, Board& board, int alpha, int beta, int depth, int height,
                bool all_exact) {
    // Count the node; every move starts unscored.
    count_node(s);
    const std::int64_t nodes_before = s.stats.nodes;
    Stack& stack = s.stack;
    if (stack.nodes_depth != depth) {
        // A new iteration; the search's start cleared every other slot.
        for (int i = 0; i < list.count; i++) stack.root_move_nodes[root_move_slot(list.moves[i])] = 0;
        stack.iteration_nodes = 0;
        stack.nodes_depth = depth;
    }
    for (int i = 0; i < list.count; i++) list.scores[i] = SCORE_NONE;
    int best = SCORE_NONE;
    const int old_alpha = alpha;
    const bool in_check = square_is_attacked(board, board.side ^ 3, king_square(board, board.side));
    const bool single = (s.root_legal_moves > 0 ? s.root_legal_moves : list.count) == 1;
    // With several lines, only bounds are reported as they come; the exact
    // lines go out together when the iteration is done.
    const bool report_all = s.settings.multi_pv <= 1;
    BestLine& line = worker_line(s);
    note_root(s, board, height);

    // The root moves in list order: the first (or, in the first iteration,
    // every one) with the full window, the others by scout search first.
    Move child_pv[PV_SIZE];
    for (int i = 0; i < list.count; i++) {
        const int m = list.moves[i];
        s.current_move = m;
        s.current_move_index = s.line + i;
        report_current_move(s);
        const int d = child_depth(s.settings, m, board, depth, in_check, single);
        UndoRecord undo;
        s.stack.plies[height].continuation = continuation_index(board, m);
        make_move(board, undo, m);
        note_move(s, board, m, undo, height + 1);
        const std::int64_t move_nodes_before = s.stats.nodes;
        int v;
        if (all_exact || best == SCORE_NONE) {
            v = -alpha_beta_search(s, board, -beta, -alpha, d, height + 1, child_pv, NODE_PV);
        } else {
            v = -alpha_beta_search(s, board, -alpha - 1, -alpha, d, height + 1, child_pv, NODE_SCOUT);
            if (!s.abort_search && alpha < v && v < beta) {
                report_current_move(s);
                v = -alpha_beta_search(s, board, -beta, -alpha, d, height + 1, child_pv, NODE_PV);
            }
        }
        unmake_move(board, m, undo);
        stack.root_move_nodes[root_move_slot(m)] += s.stats.nodes - move_nodes_before;
        // An abandoned iteration keeps the line recorded so far.
        if (s.abort_search) return best;

        list.scores[i] = static_cast<std::int16_t>(v <= alpha ? old_alpha : v >= beta ? beta : v);
        if (v > best) {
            // The first move is always recorded, later ones only when they raise alpha.
            if (best == SCORE_NONE || v > alpha) {
                line.move = m;
                line.value = v;
                line.bound = v <= alpha ? BOUND_UPPER : v < beta ? BOUND_EXACT : BOUND_LOWER;
                line.depth = depth;
                pv_prepend(line.pv, child_pv, m);
                if (report_all || line.bound != BOUND_EXACT) report_best_line(s);
            }
            best = v;
            if (v > alpha) {
                if (!all_exact) alpha = v;
                if (v >= beta) break;
            }
        }
    }

    // Best first for the next iteration; the sort is stable, so equal scores
    // keep their previous relative order.
    move_list_sort(list);
    stack.iteration_nodes += s.stats.nodes - nodes_before + 1;
    stack.best_move_share = static_cast<double>(stack.root_move_nodes[root_move_slot(line.move)]) /
                            static_cast<double>(stack.iteration_nodes);
    return best;
}

namespace {

// Modern's window: it opens on the side that failed, WINDOW_GROWTH times as
// wide each time, and falls back to the full window after a few misses.
void modern_window_search(SearchWorker& s, Board& board, MoveList& list, int depth) {
    const int previous = worker_line(s).value;
    if (depth < WINDOW_MIN_DEPTH || is_mate_score(previous)) {
        root_search(s, list, board, -SCORE_MATE, SCORE_MATE, depth, 0, false);
        return;
    }
    int below = WINDOW, above = WINDOW;
    for (int attempt = 0; attempt < WINDOW_TRIES; attempt++) {
        const int alpha = previous - below < -SCORE_MATE_LIMIT ? -SCORE_MATE_LIMIT : previous - below;
        const int beta = previous + above > SCORE_MATE_LIMIT ? SCORE_MATE_LIMIT : previous + above;
        const int v = root_search(s, list, board, alpha, beta, depth, 0, false);
        if (s.abort_search) return;
        if (v <= alpha)
            below *= WINDOW_GROWTH;
        else if (v >= beta)
            above *= WINDOW_GROWTH;
        else
            return;
    }
    root_search(s, list, board, -SCORE_MATE, SCORE_MATE, depth, 0, false);
}

}  // namespace

void aspiration_search(SearchWorker& s, Board& board, MoveList& list, int depth) {
    if (s.settings.modern.aspiration) {
        modern_window_search(s, board, list, depth);
        return;
    }
    // The switch off: the classic window rule on Modern's root search.
    if (!s.settings.aspiration_search) {
        root_search(s, list, board, -SCORE_MATE, SCORE_MATE, depth, 0, false);
        return;
    }
    // Centred on this line's value in the previous iteration.
    const AspirationWindow window = aspiration_window(worker_line(s).value, s.settings.aspiration_window);
    if (window.alpha >= window.beta) return;
    const int v = root_search(s, list, board, window.alpha, window.beta, depth, 0, false);
    if (s.abort_search) return;
    // One widening step, straight to the full window.
    if ((v > -SCORE_MATE && v <= window.alpha) || (v >= window.beta && v < SCORE_MATE))
        root_search(s, list, board, -SCORE_MATE, SCORE_MATE, depth, 0, false);
}

}  // namespace modern
