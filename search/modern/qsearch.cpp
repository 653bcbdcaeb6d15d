// Modern's quiescence search below the main search's horizon: Classic's
// rules, on Modern's evaluation, killers and accumulator stack.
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
#include "movegen/quiet_checks.h"
#include "search/best_child.h"
#include "search/modern/constants.h"
#include "search/modern/eval.h"
#include "search/modern/history.h"
#include "search/modern/order.h"
#include "search/modern/search.h"
#include "search/modern/stack.h"
#include "search/node.h"
#include "search/ordering.h"
#include "search/pv.h"
#include "search/records.h"

namespace modern {

namespace {

// A checkmate at this node was excluded before the pruning, so the nearest
// possible mate against the side to move lies two plies further down.
constexpr int QUIESCENCE_MATE_MARGIN = 2;

enum class Step { GO_ON, CUT };

// The exchange value of the piece a capture takes (a pawn en passant).
int captured_value(const Board& board, int move) {
    if (move_is_en_passant(move)) return EXCHANGE_VALUE[PIECE_TO_INDEX[PAWN_OF_COLOUR[board.side ^ 3]]];
    return EXCHANGE_VALUE[PIECE_TO_INDEX[board.squares[move_to_square(move)]]];
}

// Searches one move and updates best, alpha and the line; CUT on a fail high.
// Inlined, so that a quiescence child costs one call, not two.
[[gnu::always_inline]] inline Step search_move(SearchWorker& s, Board& board, int move, int& alpha, int beta,
                                               int height, Move* pv, int checks_left, int& best) {
    Move child_pv[PV_SIZE];
    UndoRecord undo;
    s.stack.plies[height].continuation = continuation_index(board, move);
    make_move(board, undo, move);
    note_move(s, board, move, undo, height + 1);
    s.stack.plies[height].move = static_cast<Move>(move);
    const int v = -quiescence_search(s, board, -beta, -alpha, height + 1, child_pv, checks_left - 1);
    unmake_move(board, move, undo);
    int best_move;  // quiescence stores nothing, so its best move is not kept
    return better_child(v, move, child_pv, best, alpha, beta, best_move, pv) ? Step::CUT : Step::GO_ON;
}

}  // namespace

int quiescence_search(SearchWorker& s, Board& board, int alpha, int beta, int height, Move* pv, int checks_left) {
    pv[0] = MOVE_NONE;
    if (count_and_check(s)) return 0;
    note_height(s, height);

    if (is_draw(board)) return 0;

    // In check: the evasions, or checkmate.
    AttackInfo info;
    compute_attack_info(info, board);
    const bool in_check = info.checker_count > 0;
    MoveList list;
    if (in_check) {
        gen_check_evasions(board, list, info, false);
        if (list.count == 0) return height - SCORE_MATE;
    }

    // Fifty-move rule, after checkmate, which takes priority.
    if (board.fifty_count >= FIFTY_MOVE_PLIES) return 0;

    // Mate-distance pruning.
    int mate_bound;
    if (mate_distance_prune(height - SCORE_MATE + QUIESCENCE_MATE_MARGIN, SCORE_MATE - 1 - height, alpha, beta,
                            mate_bound))
        return mate_bound;

    if (height >= MAX_SEARCH_HEIGHT) return static_eval(s, board, height);

    // In check: every evasion, no stand pat.
    const Move(&killers)[2] = s.stack.plies[height].killers;
    // Quiescence searches no losing capture, so it orders them with the others.
    const OrderContext order = order_context(s, height, false);
    int best = SCORE_NONE;
    if (in_check) {
        order_moves(s, order, list, board, MOVE_NONE, killers);
        for (int m = move_list_pick_best(list); m != MOVE_NONE; m = move_list_pick_best(list)) {
            if (search_move(s, board, m, alpha, beta, height, pv, checks_left, best) == Step::CUT) break;
        }
        return best;
    }

    // Stand pat: the side to move may decline every capture.
    best = static_eval(s, board, height);
    if (s.settings.modern.correction_history) best = corrected_static_eval(s, board, height, best);
    const int stand_pat = best;
    if (best > alpha) {
        alpha = best;
        if (best >= beta) return best;
    }

    // Captures that do not lose material, queen promotions and en passant.
    list.count = 0;
    gen_tactical(board, list);
    gen_en_passant(board, list);
    order_moves(s, order, list, board, MOVE_NONE, killers);
    for (int m = move_list_pick_best(list); m != MOVE_NONE; m = move_list_pick_best(list)) {
        // The tests only skip moves, so the cheap ones come first.
        if (move_is_promotion(m) && (m & 0xF000) != MOVE_PROMOTE_QUEEN) continue;
        // Delta pruning: even the whole captured piece and a margin would not reach alpha.
        if (s.settings.modern.delta_pruning && !move_is_promotion(m) &&
            stand_pat + captured_value(board, m) + DELTA_MARGIN <= alpha)
            continue;
        if (!pseudo_move_legal(board, m, info)) continue;
        if (!capture_is_good(m, board) && static_exchange(board, m) < 0) continue;
        if (search_move(s, board, m, alpha, beta, height, pv, checks_left, best) == Step::CUT) return best;
    }

    // Quiet checks that do not lose material, while checks_left allows them.
    if (checks_left > 0) {
        list.count = 0;
        gen_checking_quiets(list, board);
        order_moves(s, order, list, board, MOVE_NONE, killers);
        for (int m = move_list_pick_best(list); m != MOVE_NONE; m = move_list_pick_best(list)) {
            if (!pseudo_move_legal(board, m, info)) continue;
            if (static_exchange(board, m) < 0) continue;
            if (search_move(s, board, m, alpha, beta, height, pv, checks_left, best) == Step::CUT) return best;
        }
    }

    return best;
}

}  // namespace modern
