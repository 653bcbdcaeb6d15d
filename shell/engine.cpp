// The engine record's start-up state and the hooks through which a running
// search reports to the GUI and runs the commands that arrive meanwhile.
#include "shell/engine.h"

#include "board/fen.h"
#include "eval/evaluate.h"
#include "eval/modern.h"
#include "search/main_search.h"
#include "search/ordering.h"
#include "search/tt.h"
#include "shell/console.h"
#include "shell/log_file.h"
#include "shell/reports.h"
#include "shell/uci.h"

namespace {

Engine& engine_of(void* context) { return *static_cast<Engine*>(context); }

void on_iteration_start(void*, const Search&, int depth) { send_iteration_start(depth); }
void on_iteration_done(void*, const Search& search, int depth) { send_iteration_done(search, depth); }
void on_current_move(void*, const Search& search) { send_current_move(search); }
void on_best_line(void*, const Search& search) { send_best_line(search); }
void on_progress(void*, const Search& search) { send_statistics(search); }

void on_poll(void* context, Search& search) {
    Engine& engine = engine_of(context);
    // After a "stop" nothing more is read until the search is over.
    while (engine.reads_input && !search.control.stop_requested && !engine.input_deferred && stdin_has_input()) {
        // A "go" behind a search that ends by itself waits for that end, as
        // with a reader that takes one line at a time, so that every "go" of
        // a script is answered in order. A held search ignores it.
        const char* next = console_waiting_line();
        if (next != nullptr && !engine.hold_bestmove && command_is_go(next)) {
            engine.input_deferred = true;
            return;
        }
        handle_command(engine);
    }
}

}  // namespace

void engine_init(Engine& engine) {
    options_init(engine.options);
    engine_options_changed(engine);
    board_from_fen(engine.game_board, START_FEN);
    hash_reset_empty(engine.tt);
    engine.search.tt = &engine.tt;
    threads_shutdown(engine.threads);
    engine.search.threads = &engine.threads;
    search_reset(engine.search);
    engine.hooks = {&engine, on_iteration_start, on_iteration_done, on_current_move, on_best_line, on_progress,
                    on_poll};
    engine.searching = false;
    engine.clear_pending = false;
    engine.hold_bestmove = false;
    engine.bestmove_pending = false;
    engine.reads_input = true;
    engine.quit_requested = false;
    engine.input_deferred = false;
    engine.book = Book{};
    engine.file_network.reset();
    engine.network_file.clear();
    engine.announced_network.clear();
}

void engine_clear_tables(Engine& engine) {
    hash_clear(engine.tt);
    // Every worker's tables: the main search's and the helpers' (idle between searches).
    worker_clear_tables(engine.search);
    for (auto& helper : engine.threads.helpers) worker_clear_tables(helper->worker);
}

void engine_options_changed(Engine& engine) {
    log_configure(option_bool(engine.options, OptionId::LOG), option_value(engine.options, OptionId::LOG_FILE));
    engine.book.current = false;  // the book file may have changed: read again at the next "go"
}
