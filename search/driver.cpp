// The search driver: the legal root moves, the clock, the table's date, the
// ordering tables, and iterative deepening until a limit or an abort ends it.
#include "search/driver.h"

#include "base/score.h"
#include "board/board.h"
#include "movegen/legal_move.h"
#include "movegen/move_list.h"
#include "search/ordering.h"
#include "search/records.h"
#include "search/root.h"
#include "search/threads.h"
#include "search/tt.h"

namespace {

// The legal moves that the limits list, in the list's order; a list that
// names none of them leaves every move.
void keep_listed_root_moves(MoveList& legal, const SearchLimits& limits) {
    if (limits.root_move_count == 0) return;
    MoveList kept;
    kept.count = 0;
    for (int i = 0; i < legal.count; i++) {
        for (int j = 0; j < limits.root_move_count; j++) {
            if (legal.moves[i] == limits.root_moves[j]) {
                move_list_add(kept, legal.moves[i]);
                break;
            }
        }
    }
    if (kept.count > 0) move_list_copy(legal, kept);
}

// Orders the root list by the move ordering scores, with the table's move for
// the search board.
void order_root_moves(Search& search, MoveList& list, const Board& board) {
    // Canonical order first, so that equal scores later keep a fixed order.
    move_list_score_canonical(list);
    move_list_sort(list);
    int hash_move = MOVE_NONE, depth, bound, value;
    if (!hash_probe(*search.tt, board.key, hash_move, depth, bound, value)) hash_move = MOVE_NONE;
    score_moves(search.ordering, list, board, 0, hash_move);
    move_list_sort(list);
}

}  // namespace

// Never inlined, so that a profiler can count the search alone by this
// function (the README's callgrind measure toggles on it).
[[gnu::noinline]] void run_search(Search& search, const Board& root, const SearchLimits& limits,
                                  const SearchSettings& settings, SearchHooks& hooks) {
    search_reset(search);
    search.hooks = &hooks;
    search.limits = limits;
    search.settings = settings;
    search.control.time_limited = limits.time_limited;
    search.root_board = root;
    schedule_node_limit_check(search);

    // The legal root moves in generation order.
    MoveList scratch;
    gen_legal_moves(search.root_board, scratch);

    // Nothing to choose between: one iteration is enough. A restriction to
    // one move is not counted: its line is what was asked for.
    const bool nothing_to_choose = scratch.count <= 1;
    if (nothing_to_choose) {
        search.limits.depth_limited = true;
        search.limits.depth_limit = 1;
    }
    keep_listed_root_moves(scratch, search.limits);

    // Set up: the root list, the clock, a new date for the table's entries,
    // empty ordering tables, and the root list ordered.
    move_list_copy(search.root_list, scratch);
    search.board = search.root_board;
    stopwatch_start(search.stopwatch);
    HashTable& tt = *search.tt;
    hash_new_search(tt, (tt.date + 1) % HASH_DATES);
    ordering_clear(search.ordering);
    order_root_moves(search, search.root_list, search.board);

    // Helpers, if any, search the same root list beside this thread; for a
    // single iteration on one move they are not woken.
    const bool helped = search.threads != nullptr && threads_total(*search.threads) > 1 && !nothing_to_choose;
    if (search.threads != nullptr) search.threads->searching = 0;
    if (helped) threads_start(*search.threads, search.root_board, search.root_list, settings);

    for (int depth = 1; depth <= MAX_ITERATION_DEPTH; depth++) {
        if (hooks.iteration_start != nullptr) hooks.iteration_start(hooks.context, search, depth);
        search.board = search.root_board;
        // The first iteration gives every root move an exact score.
        if (depth == 1)
            root_search(search, search.root_list, search.board, -SCORE_MATE, SCORE_MATE, 1, 0, true);
        else
            aspiration_search(search, search.board, search.root_list, depth);
        search_update_stats(search);
        if (search.abort_search) break;
        if (hooks.iteration_done != nullptr) hooks.iteration_done(hooks.context, search, depth);
        search.iteration_done = true;
        if (search.limits.depth_limited && depth >= search.limits.depth_limit) break;
        if (search.control.time_limited && ITERATION_TIME_SHARE * search.limits.time_limit <= search.stats.elapsed)
            break;
        // A node limit reached within the first iteration ends the search here.
        if (search.limits.nodes_limited && search.stats.nodes >= search.limits.node_limit) break;
    }
    if (helped) threads_stop(*search.threads);
    // Stopped before the root recorded any line: the first root move in its order.
    if (search.best.move == MOVE_NONE && search.root_list.count > 0) {
        search.best.move = search.root_list.moves[0];
        search.best.pv[0] = static_cast<Move>(search.best.move);
        search.best.pv[1] = MOVE_NONE;
    }
    search_update_stats(search);
}

void run_helper_search(Search& search, const Board& root, const MoveList& root_moves, const SearchSettings& settings,
                       HelperShare& share, SearchHooks& silent, int index) {
    search_reset(search);
    search.hooks = &silent;
    search.share = &share;
    search.limits = SearchLimits{};
    search.settings = settings;
    search.poll.check_countdown = HELPER_CHECK_PERIOD;
    search.poll.check_period = HELPER_CHECK_PERIOD;
    search.root_board = root;
    move_list_copy(search.root_list, root_moves);
    stopwatch_start(search.stopwatch);
    ordering_clear(search.ordering);

    // Every second helper searches one ply deeper than the iteration it is
    // on, so that the threads do not all finish the same tree in the same
    // order: the deeper ones fill the table with results the others meet.
    const int offset = index % 2;
    for (int iteration = 1; iteration <= MAX_ITERATION_DEPTH; iteration++) {
        if (share.stop.load(std::memory_order_relaxed)) break;
        search.board = search.root_board;
        if (iteration == 1) {
            root_search(search, search.root_list, search.board, -SCORE_MATE, SCORE_MATE, 1, 0, true);
        } else {
            const int depth = iteration + offset > MAX_ITERATION_DEPTH ? MAX_ITERATION_DEPTH : iteration + offset;
            aspiration_search(search, search.board, search.root_list, depth);
        }
        if (search.abort_search) break;
        search.iteration_done = true;
    }
    share.nodes.store(search.stats.nodes, std::memory_order_relaxed);
    share.tt_used.store(search.tt_used, std::memory_order_relaxed);
}
