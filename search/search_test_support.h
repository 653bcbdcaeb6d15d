// Test helpers for the search: the engine's start-up state in the test
// process, options by name, and one search of a FEN to a fixed depth.
#pragma once

#include <cstdint>
#include <string>

#include "board/board.h"
#include "eval/eval_test_support.h"
#include "search/driver.h"
#include "search/records.h"
#include "search/tt.h"
#include "shell/options.h"
#include "shell/position.h"
#include "shell/reports.h"

// The state of a freshly started engine: tables, options at their defaults,
// a table of the default size, and a search that neither prints nor reads input.
inline void search_test_start() {
    static bool table_ready = false;
    if (!table_ready) {
        options_init();
        hash_reset_empty();
        hash_alloc();
        table_ready = true;
    }
    options_init();
    hash_clear();
    search_state_reset();
    reports_silent = true;
    search_reads_input = false;
}

inline void set_option(const std::string& name, const std::string& value) {
    std::string line = "setoption name " + name + " value " + value;
    setoption_command(line.data());
}

struct SearchOutcome {
    int best_move;
    int best_value;
    int best_bound;
    int best_depth;
    std::int64_t nodes;
};

// One "go depth" on the game position from a cleared table, under the current options.
inline SearchOutcome search_game_board(int depth) {
    hash_clear();
    search_state_reset();
    search_limits.depth_limited = true;
    search_limits.depth_limit = depth;
    run_search();
    return {search_state.best_move, search_state.best_value, search_state.best_bound, search_state.best_depth,
            search_state.nodes};
}

inline SearchOutcome search_position(const char* fen, int depth) {
    board_from_fen(game_board, fen);
    return search_game_board(depth);
}

inline std::string move_text(int move) {
    char text[16];
    move_to_text(move, text, sizeof text);
    return text;
}
