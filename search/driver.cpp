// The search driver: the legal root moves, the clock, the table's date, the
// ordering tables, and iterative deepening until a limit or an abort ends it.
#include "search/driver.h"

#include <cstdint>
#include <utility>

#include "base/score.h"
#include "board/board.h"
#include "movegen/legal_move.h"
#include "movegen/move_list.h"
#include "search/classic/search.h"
#include "search/clock.h"
#include "search/main_search.h"
#include "search/mode.h"
#include "search/modern/search.h"
#include "search/ordering.h"
#include "search/records.h"
#include "search/threads.h"
#include "search/tt.h"

namespace {

// The set-up every thread's search starts with: the settings, the root, the
// clock, empty ordering tables and the mode's own state.
void worker_start(SearchWorker& worker, const Board& root, const SearchSettings& settings, const ModeSearch& mode) {
    worker.settings = settings;
    worker.root_board = root;
    worker.board = root;
    stopwatch_start(worker.stopwatch);
    ordering_clear(worker.ordering);
    mode.prepare(worker);
}

// The one place the search reads the playing mode.
constexpr double SECONDS_PER_MS = 0.001;

const ModeSearch& mode_search(PlayingMode mode) {
    return mode == PlayingMode::MODERN ? modern::SEARCH : classic::SEARCH;
}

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

void report_line(Search& search, int i) {
    search.line = i;
    if (search.hooks->best_line != nullptr) search.hooks->best_line(search.hooks->context, search);
}

// Puts the line's move at entry i of the root list, the entries after it
// keeping their order.
void move_to_entry(MoveList& list, int i, int move) {
    int at = i;
    while (at < list.count && list.moves[at] != move) at++;
    if (at == list.count) return;
    const Move moved = list.moves[at];
    const std::int16_t score = list.scores[at];
    for (; at > i; at--) {
        list.moves[at] = list.moves[at - 1];
        list.scores[at] = list.scores[at - 1];
    }
    list.moves[i] = moved;
    list.scores[i] = score;
}

// Lines 1 to count by value, best first, and with_list the root list's
// entries that hold their moves with them. A later line can come out higher
// than an earlier one when the table's entries differ between the two
// searches.
void sort_lines(Search& search, int count, bool with_list) {
    MoveList& list = search.root_list;
    for (int i = 1; i < count; i++) {
        for (int j = i; j > 0 && search_line(search, j).value > search_line(search, j - 1).value; j--) {
            std::swap(search_line(search, j), search_line(search, j - 1));
            if (!with_list) continue;
            std::swap(list.moves[j], list.moves[j - 1]);
            std::swap(list.scores[j], list.scores[j - 1]);
        }
    }
}

// One iteration that finds the best line_count lines: line i + 1 is the
// root search (windowed around that line's previous value) of the root
// list from entry i on, whose best move then takes entry i. Ends with the
// lines sorted by value, best first, and reported in that order; an
// abandoned iteration reports the lines it had found, the partial one
// included once it recorded a move, sorted in the same way (the search ends
// there, so the root list is left as it is).
void search_lines(Search& search, const ModeSearch& mode, int depth) {
    MoveList& list = search.root_list;
    MoveList rest;
    for (int i = 0; i < search.line_count; i++) {
        search.line = i;
        rest.count = static_cast<std::uint16_t>(list.count - i);
        for (int j = 0; j < rest.count; j++) {
            rest.moves[j] = list.moves[i + j];
            rest.scores[j] = list.scores[i + j];
        }
        search.board = search.root_board;
        if (depth == 1)
            mode.root_search(search, rest, search.board, -SCORE_MATE, SCORE_MATE, 1, 0, true);
        else
            mode.aspiration_search(search, search.board, rest, depth);
        if (search.abort_search) {
            search_update_stats(search);
            const int found = search_line(search, i).depth == depth ? i + 1 : i;
            sort_lines(search, found, false);
            for (int j = 0; j < found; j++) report_line(search, j);
            search.line = 0;
            return;
        }
        for (int j = 0; j < rest.count; j++) {
            list.moves[i + j] = rest.moves[j];
            list.scores[i + j] = rest.scores[j];
        }
        move_to_entry(list, i, search_line(search, i).move);
    }

    sort_lines(search, search.line_count, true);
    search_update_stats(search);
    for (int i = 0; i < search.line_count; i++) report_line(search, i);
    search.line = 0;
}

// Orders the root list by the move ordering scores, with the table's move for
// the search board.
void order_root_moves(SearchWorker& search, MoveList& list, const Board& board) {
    // Canonical order first, so that equal scores later keep a fixed order.
    move_list_score_canonical(list);
    move_list_sort(list);
    int hash_move = MOVE_NONE, depth, bound, value;
    if (!hash_probe(*search.tt, board.key, hash_move, depth, bound, value)) hash_move = MOVE_NONE;
    score_moves(search.ordering, list, board, 0, hash_move);
    move_list_sort(list);
}

// Whether the threads of this search count the depths they search: Modern's
// "Helper Depths", with helpers.
bool counts_depths(const SearchWorker& worker, const SearchThreads* threads) {
    return threads != nullptr && worker.settings.mode == PlayingMode::MODERN && worker.settings.modern.helper_depths;
}
bool counts_depths(const Search& search) {
    return search.threads != nullptr && threads_searching(*search.threads) && counts_depths(search, search.threads);
}

// Iterative deepening of the main thread.
void iterate(Search& search, const ModeSearch& mode, SearchHooks& hooks, bool several_lines) {
    int stable_iterations = 0;
    int previous_move = MOVE_NONE;
    // Modern's helpers choose their depths by the threads on each (the main thread's included).
    const bool counted = counts_depths(search);
    for (int depth = 1; depth <= MAX_ITERATION_DEPTH; depth++) {
        if (hooks.iteration_start != nullptr) hooks.iteration_start(hooks.context, search, depth);
        search.board = search.root_board;
        search.seldepth = 0;
        if (counted) threads_enter_depth(*search.threads, depth);
        // The first iteration gives every root move an exact score.
        if (several_lines)
            search_lines(search, mode, depth);
        else if (depth == 1)
            mode.root_search(search, search.root_list, search.board, -SCORE_MATE, SCORE_MATE, 1, 0, true);
        else
            mode.aspiration_search(search, search.board, search.root_list, depth);
        if (counted) threads_leave_depth(*search.threads, depth);
        search_update_stats(search);
        if (search.abort_search) break;
        if (hooks.iteration_done != nullptr) hooks.iteration_done(hooks.context, search, depth);
        search.iteration_done = true;
        search.completed = search.best;
        if (search.limits.depth_limited && depth >= search.limits.depth_limit) break;
        // A node limit reached within the first iteration ends the search here.
        if (search.limits.nodes_limited && search.stats.nodes >= search.limits.node_limit) break;
        stable_iterations = search.best.move == previous_move ? stable_iterations + 1 : 0;
        previous_move = search.best.move;
        if (!may_start_iteration(search.plan, search.control.time_limited, search.stats.elapsed, stable_iterations,
                                 search.stack.best_move_share))
            break;
    }
}

// A helper's iterations. Every second helper searches
// one ply deeper than the iteration it is on, so that the threads do not all
// finish the same tree in the same order: the deeper ones fill the table
// with results the others meet. Under Modern's "Helper Depths" a helper
// instead goes on from its last completed depth past every depth that half
// the threads already search, so that the threads spread over the depths
// whatever their number and however far each has got.
void helper_iterate(SearchWorker& search, const ModeSearch& mode, HelperShare& share, int index, int depth_limit,
                    SearchThreads& threads) {
    const int offset = index % 2;
    // No deeper than the search was asked to go: a line of that depth answers it.
    const int deepest = depth_limit > 0 ? depth_limit : MAX_ITERATION_DEPTH;
    const bool by_count = counts_depths(search, &threads);
    int done = 0;  // the deepest iteration completed
    for (int iteration = 1; iteration <= deepest; iteration++) {
        if (share.stop.load(std::memory_order_relaxed)) break;
        search.board = search.root_board;
        int depth = iteration == 1 ? 1 : (iteration + offset > deepest ? deepest : iteration + offset);
        if (by_count) {
            depth = helper_next_depth(threads, done, deepest);
            if (depth > deepest) break;
            threads_enter_depth(threads, depth);
        }
        if (depth == 1)
            mode.root_search(search, search.root_list, search.board, -SCORE_MATE, SCORE_MATE, 1, 0, true);
        else
            mode.aspiration_search(search, search.board, search.root_list, depth);
        if (by_count) threads_leave_depth(threads, depth);
        if (search.abort_search) break;
        search.iteration_done = true;
        search.completed = search.best;
        done = depth;
        share.depth_done.store(depth, std::memory_order_relaxed);
    }
}

// A depth-limited search that a helper answered first gives that helper's
// line: the threads do not reach a depth in the same order, and the main
// thread can lag far behind (in a king and queen against king ending at
// depth 14, a few runs in forty took it up to a minute, where a helper had
// been done within a fraction of a second).
void adopt_helper_line(Search& search) {
    if (!search.abort_search || !search.limits.depth_limited || search.line_count != 1) return;
    const BestLine* line = threads_completed_line(*search.threads, search.limits.depth_limit);
    if (line == nullptr) return;
    search.best = *line;
    search_update_stats(search);
    if (search.hooks->best_line != nullptr) search.hooks->best_line(search.hooks->context, search);
}

// Modern's "Best Thread": the threads complete depths in their own order,
// so the answer is the line of the deepest completed iteration among them
// all (at equal depth the higher value), the main thread's unless a helper's
// beats it. The main thread counts as its last completed iteration, its
// line as it stands (a later partial iteration may have improved it).
void choose_best_thread(Search& search) {
    if (search.line_count != 1) return;
    const BestLine* line = threads_better_line(*search.threads, search.completed.depth, search.completed.value);
    if (line == nullptr) return;
    search.best = *line;
    search_update_stats(search);
    if (search.hooks->best_line != nullptr) search.hooks->best_line(search.hooks->context, search);
}

}  // namespace

// Never inlined, so that a profiler can count the search alone by this
// function (the README's callgrind measure toggles on it).
[[gnu::noinline]] void run_search(Search& search, const Board& root, const SearchLimits& limits,
                                  const SearchSettings& settings, SearchHooks& hooks) {
    search_reset(search);
    search.hooks = &hooks;
    search.limits = limits;
    // The mode is chosen once here; everything below calls its search.
    const ModeSearch& mode = mode_search(settings.mode);
    search.plan = time_plan(limits.clock, root.side, clock_rule(settings), settings.move_overhead_ms * SECONDS_PER_MS);
    search.control.time_limited = search.plan.from_start;
    // Modern's "Node Time": the root's share of nodes holds for one line only.
    search.plan.node_scaled = search.plan.scaled && settings.mode == PlayingMode::MODERN && settings.modern.node_time &&
                              settings.multi_pv <= 1;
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
    search.root_legal_moves = scratch.count;
    keep_listed_root_moves(scratch, search.limits);
    // Several lines: as many as asked for, or every root move if fewer.
    const bool several_lines = settings.multi_pv > 1;
    search.line_count = 1;
    if (several_lines && scratch.count > 1)
        search.line_count = settings.multi_pv < scratch.count ? settings.multi_pv : scratch.count;
    for (int i = 1; i < search.line_count; i++) search_line(search, i) = BestLine{};

    // Set up: the root list, the clock, a new date for the table's entries,
    // empty ordering tables, and the root list ordered.
    move_list_copy(search.root_list, scratch);
    worker_start(search, search.root_board, settings, mode);
    if (hooks.started != nullptr) hooks.started(hooks.context, search);
    HashTable& tt = *search.tt;
    hash_new_search(tt, (tt.date + 1) % HASH_DATES);
    hash_use_whole_lines(tt, settings.mode == PlayingMode::MODERN && settings.modern.table_lines);
    order_root_moves(search, search.root_list, search.board);

    // Helpers, if any, search the same root list beside this thread; for a
    // single iteration on one move they are not woken.
    const bool helped = search.threads != nullptr && threads_total(*search.threads) > 1 && !nothing_to_choose;
    if (search.threads != nullptr) search.threads->searching = 0;
    if (helped)
        threads_start(*search.threads, search.root_board, search.root_list, settings,
                      search.limits.depth_limited ? search.limits.depth_limit : 0);

    search.completed = BestLine{};
    iterate(search, mode, hooks, several_lines);
    if (helped) {
        threads_stop(*search.threads);
        if (settings.mode == PlayingMode::MODERN && settings.modern.best_thread)
            choose_best_thread(search);
        else
            adopt_helper_line(search);
    }
    // Stopped before the root recorded any line: the first root move in its order.
    if (search.best.move == MOVE_NONE && search.root_list.count > 0) {
        search.best.move = search.root_list.moves[0];
        search.best.pv[0] = static_cast<Move>(search.best.move);
        search.best.pv[1] = MOVE_NONE;
    }
    search_update_stats(search);
}

void run_helper_search(SearchWorker& worker, const Board& root, const MoveList& root_moves,
                       const SearchSettings& settings, int depth_limit, HelperShare& share, int index,
                       SearchThreads& threads) {
    worker_reset(worker);
    worker.main = nullptr;
    worker.share = &share;
    worker.periodic_check = helper_periodic_check;
    const ModeSearch& mode = mode_search(settings.mode);
    worker.poll.nodes_before_check = HELPER_CHECK_PERIOD - 1;
    worker.poll.check_period = HELPER_CHECK_PERIOD;
    worker_start(worker, root, settings, mode);
    move_list_copy(worker.root_list, root_moves);
    // The root list may be restricted ("searchmoves"); a single reply is
    // judged by the legal moves, as in the main thread.
    MoveList legal;
    gen_legal_moves(worker.root_board, legal);
    worker.root_legal_moves = legal.count;
    worker.completed = BestLine{};

    helper_iterate(worker, mode, share, index, depth_limit, threads);
    share.nodes.store(worker.stats.nodes, std::memory_order_relaxed);
    share.tt_used.store(worker.tt_used, std::memory_order_relaxed);
}
