// The root search of one iteration and the aspiration wrapper around it.
#include "search/root.h"

#include "attack/attack_tables.h"
#include "base/score.h"
#include "board/board.h"
#include "board/make_move.h"
#include "movegen/move_list.h"
#include "search/pv.h"
#include "search/records.h"
#include "search/search.h"
#include "shell/reports.h"

AspirationWindow aspiration_window(int previous_value, int half_width) {
    if (previous_value < -SCORE_MATE_LIMIT) return {-SCORE_MATE, previous_value + 1};
    if (previous_value > SCORE_MATE_LIMIT) return {previous_value - 1, SCORE_MATE};
    int alpha = previous_value - half_width;
    int beta = previous_value + half_width;
    if (alpha < -SCORE_MATE_LIMIT) alpha = -SCORE_MATE_LIMIT;
    if (beta > SCORE_MATE_LIMIT) beta = SCORE_MATE_LIMIT;
    return {alpha, beta};
}

void aspiration_search(Board& board, MoveList& list, int depth) {
    if (!search_settings.aspiration_search) {
        root_search(list, board, -SCORE_MATE, SCORE_MATE, depth, 0, false);
        return;
    }
    const AspirationWindow window = aspiration_window(search_state.best_value, search_settings.aspiration_window);
    if (window.alpha >= window.beta) return;
    const int v = root_search(list, board, window.alpha, window.beta, depth, 0, false);
    if (search_limits.abort_search) return;
    // One widening step, straight to the full window.
    if ((v > -SCORE_MATE && v <= window.alpha) || (v >= window.beta && v < SCORE_MATE))
        root_search(list, board, -SCORE_MATE, SCORE_MATE, depth, 0, false);
}

int root_search(MoveList& list, Board& board, int alpha, int beta, int depth, int height, bool all_exact) {
    // 1.-2.
    count_node();
    for (int i = 0; i < list.count; i++) list.scores[i] = SCORE_NONE;
    int best = SCORE_NONE;
    const int old_alpha = alpha;
    const bool in_check = square_is_attacked(board, board.side ^ 3, king_square(board, board.side));
    const bool single = list.count == 1;

    // 3.
    Move child_pv[PV_SIZE];
    for (int i = 0; i < list.count; i++) {
        const int m = list.moves[i];
        search_state.current_move = m;
        search_state.current_move_index = i;
        send_current_move();
        const int d = child_depth(m, board, depth, in_check, single);
        UndoRecord undo;
        make_move(board, undo, m);
        int v;
        if (all_exact || best == SCORE_NONE) {
            v = -alpha_beta_search(board, -beta, -alpha, d, height + 1, child_pv, NODE_PV);
        } else {
            v = -alpha_beta_search(board, -alpha - 1, -alpha, d, height + 1, child_pv, NODE_SCOUT);
            if (!search_limits.abort_search && alpha < v && v < beta) {
                send_current_move();
                v = -alpha_beta_search(board, -beta, -alpha, d, height + 1, child_pv, NODE_PV);
            }
        }
        unmake_move(board, m, undo);
        // An abandoned iteration keeps the line recorded so far.
        if (search_limits.abort_search) return best;

        list.scores[i] = static_cast<std::int16_t>(v <= alpha ? old_alpha : v >= beta ? beta : v);
        if (v > best) {
            // The first move is always recorded, later ones only when they raise alpha.
            if (best == SCORE_NONE || v > alpha) {
                search_state.best_move = m;
                search_state.best_value = v;
                search_state.best_bound = v <= alpha ? BOUND_UPPER : v < beta ? BOUND_EXACT : BOUND_LOWER;
                search_state.best_depth = depth;
                pv_prepend(search_state.best_pv, child_pv, m);
                send_best_line();
            }
            best = v;
            if (v > alpha) {
                if (!all_exact) alpha = v;
                if (v >= beta) break;
            }
        }
    }

    // 4. Stable: equal scores keep their previous relative order.
    move_list_sort(list);
    return best;
}
