// The search driver: the legal root moves, the clock, the table's date, the
// ordering tables, and iterative deepening until a limit or an abort ends it.
#include "search/driver.h"

#include <algorithm>

#include "base/score.h"
#include "board/board.h"
#include "movegen/legality.h"
#include "movegen/move_list.h"
#include "search/ordering.h"
#include "search/records.h"
#include "search/root.h"
#include "search/tt.h"
#include "shell/position.h"
#include "shell/reports.h"

namespace {

// The position as it was when the search started; every iteration starts
// from a fresh copy of it. A "position" command that arrives during the
// search replaces the game position only, so it takes effect at the next "go".
Board root_position;
Board search_board;

void clear_ordering_tables() {
    for (auto& row : killer_moves) std::fill(std::begin(row), std::end(row), Move{MOVE_NONE});
    for (auto& row : history_table) std::fill(std::begin(row), std::end(row), std::uint16_t{0});
}

}  // namespace

void load_search_settings(MoveList& list, Board& board) {
    read_search_settings();
    // Canonical order first, so that equal scores later keep a fixed order.
    move_list_score_canonical(list);
    move_list_sort(list);
    int hash_move = MOVE_NONE, depth, bound, value;
    if (!hash_probe(static_cast<std::uint32_t>(board.key), static_cast<std::uint32_t>(board.key >> 32), hash_move,
                    depth, bound, value))
        hash_move = MOVE_NONE;
    score_moves(list, board, 0, hash_move);
    move_list_sort(list);
}

void run_search() {
    search_running = true;
    root_position = game_board;

    // 1. Legal root moves in generation order.
    MoveList scratch;
    gen_legal_moves(root_position, scratch);

    // 2. Nothing to choose between: one iteration is enough.
    if (scratch.count <= 1) {
        search_limits.depth_limited = true;
        search_limits.depth_limit = 1;
    }

    // 3.-9.
    search_limits.abort_search = false;
    move_list_copy(search_state.root_list, scratch);
    search_board = root_position;
    stopwatch_start(search_state.stopwatch);
    hash_new_search((hash_table.date + 1) % HASH_DATES);
    clear_ordering_tables();
    load_search_settings(search_state.root_list, search_board);

    // 10. Iterative deepening.
    for (int depth = 1; depth <= MAX_ITERATION_DEPTH; depth++) {
        send_iteration_start(depth);
        search_board = root_position;
        if (depth == 1)
            root_search(search_state.root_list, search_board, -SCORE_MATE, SCORE_MATE, 1, 0, true);
        else
            aspiration_search(search_board, search_state.root_list, depth);
        search_update_stats();
        if (search_limits.abort_search) break;
        send_iteration_done(depth);
        search_limits.iteration_done = true;
        if (search_limits.depth_limited && depth >= search_limits.depth_limit) break;
        if (search_limits.time_limited && ITERATION_TIME_SHARE * search_limits.time_limit <= search_state.elapsed)
            break;
    }
    search_running = false;
}
