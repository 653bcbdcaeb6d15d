// Test helpers for the search: the engine's start-up state in the test
// process, options by name, and one search of a position to a fixed depth.
#pragma once

#include <cstdint>
#include <string>

#include "board/board.h"
#include "board/fen.h"
#include "board/move_text.h"
#include "search/driver.h"
#include "search/main_search.h"
#include "search/records.h"
#include "search/tt.h"
#include "shell/options.h"
#include "shell/position.h"
#include "testing/board_support.h"
#include "testing/eval_support.h"

// The test process's search: a table of the engine's default size, one
// search record on it, and no hooks (no reports, no input).
struct TestSearch {
    HashTable table{};
    Search search{};
    SearchHooks hooks{};
    // The settings the helpers below search with: the engine's defaults
    // after search_test_start, changed by a test as values.
    SearchSettings settings{};
    // Options as text, for the tests of the option rows themselves.
    OptionStore options{};
};

inline TestSearch& test_search() {
    static TestSearch state;
    return state;
}

// The state of a freshly started engine: options at their defaults, an
// empty table and a reset search record.
inline Search& search_test_start() {
    TestSearch& t = test_search();
    options_init(t.options);
    t.settings = SearchSettings{};
    hash_alloc(t.table, option_spin(t.options, OptionId::HASH));
    t.search.tt = &t.table;
    hash_clear(t.table);
    search_reset(t.search);
    t.search.hooks = &t.hooks;
    t.search.settings = t.settings;
    worker_clear_tables(t.search);
    return t.search;
}

// The engine's default table size.
inline int default_hash_megabytes() {
    OptionStore defaults;
    options_init(defaults);
    return option_spin(defaults, OptionId::HASH);
}

// The settings the test searches with.
inline SearchSettings& test_settings() { return test_search().settings; }

// A "setoption" line on the test's options; the settings become those of
// the options (for the tests of the option rows; others set values).
inline void set_option(const std::string& name, const std::string& value) {
    TestSearch& t = test_search();
    std::string line = "setoption name " + name + " value " + value;
    setoption_command(t.options, line.data());
    t.settings = search_settings(t.options);
}

struct SearchOutcome {
    int best_move;
    int best_value;
    int best_bound;
    int best_depth;
    std::int64_t nodes;
};

// One "go depth" on the position from a cleared table, under the test's settings.
inline SearchOutcome search_board(const Board& board, int depth) {
    TestSearch& t = test_search();
    hash_clear(t.table);
    SearchLimits limits;
    limits.depth_limited = true;
    limits.depth_limit = depth;
    run_search(t.search, board, limits, t.settings, t.hooks);
    const Search& s = t.search;
    return {s.best.move, s.best.value, s.best.bound, s.best.depth, s.stats.nodes};
}

inline SearchOutcome search_position(const char* fen, int depth) {
    static Board board;
    board_from_fen(board, fen);
    return search_board(board, depth);
}
