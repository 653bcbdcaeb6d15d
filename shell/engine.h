// The engine record: the state of the protocol shell, owned by whoever runs
// the command loop and handed to every command.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "board/board.h"
#include "eval/nnue/network.h"
#include "search/records.h"
#include "search/threads.h"
#include "search/tt.h"
#include "shell/book.h"
#include "shell/options.h"

struct Engine {
    Board game_board;   // replaced by "position"; a search works on its own copy
    Board move_board;   // a copy of it on which the GUI's moves are tested
    HashTable tt;       // allocated by the first "go"; a changed "Hash" gives a new one at the next "go"
    Search search;      // the search of the last "go"; its record outlives it for the reports
    SearchHooks hooks;  // the reports and the input poll below, with this record as context
    bool searching;     // a "go" is running: a nested "go" from the poll is ignored
    // "Clear Hash" was pressed during a search; the next "go" clears first.
    bool clear_pending;
    // The current or last "go" carried "infinite" or "ponder" and no "stop" or
    // "ponderhit" has come since: a finished search's best move is not sent.
    bool hold_bestmove;
    // A search ended while its best move was held; its "bestmove" is not sent yet.
    bool bestmove_pending;
    // The poll runs the commands waiting on standard input; off for a harness
    // that feeds the lines itself. The search is the same either way.
    bool reads_input;
    // "quit" or the end of input came during a search: the search stops as on
    // "stop", sends its best move, the queued lines run (each "go" among them
    // for one iteration), and then the process ends.
    bool quit_requested;
    // A "go" is waiting behind the running search, which ends by itself: the
    // input behind it is read on, the lines that act at once run and the
    // others are queued after it (console.h).
    bool input_deferred;
    OptionStore options;  // the option values, as "setoption" left them
    Book book;            // "OwnBook" and "Book File": read at the first "go" that uses it after a "setoption"
    // Modern's network: the one read from "EvalFile" (null: the built-in
    // one is in use), the file it came from, and the network last announced
    // ("name hash"; empty: none yet).
    std::unique_ptr<network::Network> file_network;
    std::string network_file;
    std::string announced_network;
    // The helper threads beside the search, made at the first "go" after
    // "Threads" changes. Last, so that at the end of the process they are
    // joined before anything they read goes away.
    SearchThreads threads;
};

// The start-up state: the initial position, no table memory, nothing held,
// the search record reset and bound to the table, the shell's hooks. The
// record starts zeroed (static or value-initialised) or already initialised:
// a table it holds is freed.
void engine_init(Engine& engine);
// After a "setoption": what the shell keeps of the options outside the
// store (the log's path, the book read again).
void engine_options_changed(Engine& engine);
// The transposition, pawn and material tables, killers and history emptied,
// as at start-up; the table keeps its memory.
void engine_clear_tables(Engine& engine);
