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
#include "shell/go.h"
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
void on_started(void* context, Search&) { go_prepare_tables(engine_of(context)); }

// While a "go" waits: the lines of standard input behind it. "isready",
// "stop", "ponderhit" and "quit" run now, as does the end of input (as
// "quit"); the others are queued behind the waiting "go". After a "stop" or
// "quit" nothing more is read until the search is over.
void read_behind_waiting_go(Engine& engine, const Search& search) {
    while (!search.control.stop_requested && !engine.quit_requested) {
        const char* text = nullptr;
        switch (console_incoming(text)) {
            case Incoming::NONE:
                return;
            case Incoming::END:
                input_ended(engine);
                return;
            case Incoming::LINE:
                break;
        }
        if (command_acts_at_once(text)) {
            std::size_t pin = 0;
            char* line = console_take_incoming(pin);
            execute_command(engine, line);
            console_line_done(pin);
        } else if (!console_queue_incoming()) {
            // No room left to keep input in order: the running search ends
            // as on "stop", so that the queue can run down.
            stop_command(engine);
        }
    }
}

void on_poll(void* context, Search& search) {
    Engine& engine = engine_of(context);
    // The "go" lines left once "quit" has come search one iteration each,
    // and nothing more is read.
    if (!engine.reads_input || engine.quit_requested) return;
    while (!search.control.stop_requested && !engine.quit_requested) {
        if (engine.input_deferred) {
            read_behind_waiting_go(engine, search);
            return;
        }
        if (!stdin_has_input()) return;
        // A "go" behind a search that ends by itself waits for that end, as
        // with a reader that takes one line at a time, so that every "go" of
        // a script is answered in order; it goes to the front of the queue,
        // so that the input behind it is read on. A held search ignores it.
        const char* next = console_waiting_line();
        if (next != nullptr && !engine.hold_bestmove && command_is_go(next)) {
            engine.input_deferred = true;
            if (!console_has_queued_line() && !console_queue_incoming()) stop_command(engine);
            continue;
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
    engine.hooks = {&engine,      on_iteration_start, on_iteration_done, on_current_move,
                    on_best_line, on_progress,        on_poll,           on_started};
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
