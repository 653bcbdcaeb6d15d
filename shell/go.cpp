// The "go" command: its line read into parameters, the parameters copied
// into limits, the search run, and "stop" and "ponderhit" with the two
// flags that hold a finished search's best move back.
#include "shell/go.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/fatal_error.h"
#include "board/board.h"
#include "board/move_text.h"
#include "eval/nnue/network.h"
#include "movegen/legal_move.h"
#include "search/driver.h"
#include "search/records.h"
#include "search/tt.h"
#include "shell/book.h"
#include "shell/console.h"
#include "shell/engine.h"
#include "shell/options.h"
#include "shell/reports.h"
#include "shell/strength.h"
#include "shell/uci.h"

namespace {

constexpr double SECONDS_PER_MILLISECOND = 0.001;
constexpr int DECIMAL = 10;

// The next word at or after *cursor: its start and length; false at the end.
bool next_word(const char*& cursor, const char*& word, int& length) {
    while (is_white_space(*cursor)) cursor++;
    if (*cursor == '\0') return false;
    word = cursor;
    while (*cursor != '\0' && !is_white_space(*cursor)) cursor++;
    length = static_cast<int>(cursor - word);
    return true;
}

bool word_is(const char* word, int length, const char* keyword) {
    return static_cast<int>(std::strlen(keyword)) == length && std::strncmp(word, keyword, length) == 0;
}

// The standard conversion, held inside the int range so that huge numbers
// cannot overflow. The word ends at a blank, which stops the conversion.
int word_to_int(const char* word) {
    const long value = std::strtol(word, nullptr, DECIMAL);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

std::int64_t word_to_int64(const char* word) { return std::strtoll(word, nullptr, DECIMAL); }

double word_to_seconds(const char* word) { return word_to_int(word) * SECONDS_PER_MILLISECOND; }

// A clock at or below zero has no time left on it; absent clocks alone are
// negative, so that a spent clock is not mistaken for a missing one.
double clock_to_seconds(const char* word) {
    const double seconds = word_to_seconds(word);
    return seconds < 0.0 ? 0.0 : seconds;
}

// A "depth", "mate" or "movetime" below zero is spent, not absent: it reads
// as 0, one iteration (absent limits alone are negative).
int limit_to_int(const char* word) {
    const int value = word_to_int(word);
    return value < 0 ? 0 : value;
}

// A word after "searchmoves"; one longer than any move text is no move.
void keep_move_word(GoParameters& p, const char* word, int length) {
    if (length >= GO_MOVE_TEXT_SIZE || p.searchmove_count >= GO_MAX_SEARCH_MOVES) return;
    char* text = p.searchmoves[p.searchmove_count++];
    std::memcpy(text, word, static_cast<std::size_t>(length));
    text[length] = '\0';
}

}  // namespace

GoParameters parse_go_line(const char* line) {
    GoParameters p;
    const char* cursor = line;
    const char* word = nullptr;
    int length = 0;
    next_word(cursor, word, length);  // "go" itself
    bool reading_moves = false;       // after "searchmoves"
    while (next_word(cursor, word, length)) {
        // Keywords without an argument.
        if (word_is(word, length, "infinite")) {
            p.infinite = true;
            reading_moves = false;
            continue;
        }
        if (word_is(word, length, "ponder")) {
            p.ponder = true;
            reading_moves = false;
            continue;
        }
        if (word_is(word, length, "searchmoves")) {
            // Its moves run to the next keyword; a repeated list replaces the first.
            p.searchmove_count = 0;
            reading_moves = true;
            continue;
        }

        static constexpr const char* WITH_ARGUMENT[] = {"binc",     "btime", "depth", "mate", "movestogo",
                                                        "movetime", "nodes", "winc",  "wtime"};
        const char* keyword = nullptr;
        for (const char* k : WITH_ARGUMENT) {
            if (word_is(word, length, k)) keyword = k;
        }
        if (keyword == nullptr) {
            if (reading_moves) keep_move_word(p, word, length);
            continue;
        }
        reading_moves = false;
        const char* argument = nullptr;
        int argument_length = 0;
        if (!next_word(cursor, argument, argument_length)) {
            p.missing_argument = true;
            return p;
        }

        if (text_equal(keyword, "binc"))
            p.binc = word_to_seconds(argument);
        else if (text_equal(keyword, "btime"))
            p.btime = clock_to_seconds(argument);
        else if (text_equal(keyword, "depth"))
            p.depth = limit_to_int(argument);
        else if (text_equal(keyword, "mate"))
            p.mate = limit_to_int(argument);
        else if (text_equal(keyword, "movestogo"))
            p.movestogo = word_to_int(argument);
        else if (text_equal(keyword, "movetime"))
            p.movetime = limit_to_int(argument) * SECONDS_PER_MILLISECOND;
        else if (text_equal(keyword, "nodes")) {
            p.nodes = word_to_int64(argument);
            p.has_nodes = true;
        } else if (text_equal(keyword, "winc"))
            p.winc = word_to_seconds(argument);
        else if (text_equal(keyword, "wtime"))
            p.wtime = clock_to_seconds(argument);
    }
    return p;
}

void go_root_moves(const GoParameters& p, const Board& position, Board& board, SearchLimits& limits) {
    limits.root_move_count = 0;
    if (p.searchmove_count == 0) return;
    board = position;
    for (int i = 0; i < p.searchmove_count; i++) {
        const int move = move_from_text(p.searchmoves[i], board);
        if (move == MOVE_NONE || !move_is_legal(board, move)) continue;
        bool listed = false;
        for (int j = 0; j < limits.root_move_count; j++) listed = listed || limits.root_moves[j] == move;
        if (!listed && limits.root_move_count < MAX_ROOT_MOVES)
            limits.root_moves[limits.root_move_count++] = static_cast<Move>(move);
    }
}

SearchLimits go_limits(const GoParameters& p) {
    SearchLimits limits;
    if (p.depth >= 0) {
        limits.depth_limited = true;
        limits.depth_limit = p.depth;
    } else if (p.mate >= 0) {
        limits.depth_limited = true;
        const long long plies = 2LL * p.mate - 1;
        limits.depth_limit = plies > INT_MAX ? INT_MAX : static_cast<int>(plies);
    }

    // The clock words as given: the search's clock makes its plan of them.
    limits.clock = {p.wtime, p.btime, p.winc, p.binc, p.movetime, p.movestogo, p.infinite, p.ponder};

    // No count, or a negative one, leaves the first iteration only.
    if (p.has_nodes) {
        limits.nodes_limited = true;
        limits.node_limit = p.nodes < 0 ? 0 : p.nodes;
    }
    return limits;
}

namespace {

// The network of Modern's search: "EvalFile" is read when it names another
// file than the one in use; a file that cannot be used is refused with its
// reason and the network in use stays. Each network is announced when a
// search first uses it.
void choose_network(Engine& engine, SearchSettings& settings) {
    if (search_network(settings) == nullptr) return;
    const char* wanted = option_value(engine.options, OptionId::EVAL_FILE);
    if (wanted[0] == '\0' || text_equal_nocase(wanted, NETWORK_BUILTIN_NAME)) {
        engine.file_network.reset();
        engine.network_file.clear();
    } else if (engine.file_network == nullptr || engine.network_file != wanted) {
        auto loaded = std::make_unique<network::Network>();
        const std::string reason = network::network_from_file(*loaded, wanted);
        if (reason.empty()) {
            engine.file_network = std::move(loaded);
            engine.network_file = wanted;
        } else {
            const network::Network& kept =
                engine.file_network != nullptr ? *engine.file_network : network::builtin_network();
            send_line("info string EvalFile %s refused: %s; network %s %s stays", wanted, reason.c_str(),
                      engine.file_network != nullptr ? engine.network_file.c_str() : "built-in",
                      network::hash_text(kept.hash).c_str());
        }
    }
    settings.network = engine.file_network.get();
    const std::string in_use = (engine.file_network != nullptr ? engine.network_file : std::string("built-in")) + " " +
                               network::hash_text(search_network(settings)->hash);
    if (in_use != engine.announced_network) {
        engine.announced_network = in_use;
        send_line("info string using network %s", in_use.c_str());
    }
}

}  // namespace

void go_command(Engine& engine, const char* line) {
    // A "go" during a search breaks the protocol; the running search goes on untouched.
    if (engine.searching) return;

    const GoParameters p = parse_go_line(line);
    if (p.missing_argument) fatal_error("parse_go(): missing argument");
    // A limited level is calibrated on one thread.
    const StrengthPlay strength = strength_from_options(engine.options, engine.game_board);
    threads_resize(engine.threads, strength.on ? 1 : option_spin(engine.options, OptionId::THREADS), &engine.tt);
    SearchSettings settings = search_settings(engine.options);
    SearchLimits limits = go_limits(p);
    strength_apply(strength, settings, limits);
    choose_network(engine, settings);
    go_root_moves(p, engine.game_board, engine.move_board, limits);
    engine.hold_bestmove = p.infinite || p.ponder;
    if (engine.quit_requested) {
        // Queued before a "quit": one iteration, cut as a zero "movetime"
        // cuts it, and the best move sent at once.
        limits.depth_limited = true;
        limits.depth_limit = 1;
        limits.clock = ClockWords{.movetime = 0.0};
        engine.hold_bestmove = false;
    }
    engine.bestmove_pending = false;
    // A book move is played at once, without a search.
    if (book_applies(engine.options, p)) {
        const int book_move =
            book_move_for_go(engine.book, engine.options, engine.game_board, engine.move_board, limits);
        if (book_move != MOVE_NONE) {
            send_book_move(book_move);
            return;
        }
    }

    // Commands that arrive meanwhile run inside the search, and may clear
    // hold_bestmove or stop the search.
    engine.searching = true;
    if (strength.on)
        run_strength_search(engine.search, engine.game_board, limits, settings, engine.hooks, strength);
    else
        run_search(engine.search, engine.game_board, limits, settings, engine.hooks);
    engine.searching = false;
    engine.input_deferred = false;

    if (engine.hold_bestmove)
        engine.bestmove_pending = true;
    else
        send_bestmove(engine.search);
}

void go_prepare_tables(Engine& engine) {
    if (engine.clear_pending) {
        engine.clear_pending = false;
        engine_clear_tables(engine);
    }
    // "Hash" applies from the next search: another size is a new, empty table.
    const int megabytes = option_spin(engine.options, OptionId::HASH);
    if (!hash_resize(engine.tt, megabytes))
        send_line("info string no memory for a %d MB hash table; using %d MB", megabytes, hash_megabytes(engine.tt));
}

void stop_command(Engine& engine) {
    engine.hold_bestmove = false;
    if (engine.bestmove_pending) {
        engine.bestmove_pending = false;
        send_bestmove(engine.search);
    } else {
        engine.search.control.stop_requested = true;
    }
}

void ponderhit_command(Engine& engine) {
    engine.hold_bestmove = false;
    if (engine.bestmove_pending) {
        engine.bestmove_pending = false;
        send_bestmove(engine.search);
    } else {
        // The time limit computed by the "go" line applies from now on.
        engine.search.control.time_limited = true;
    }
}

void clear_hash_command(Engine& engine) {
    // The running search keeps its tables; the next one starts from empty ones.
    if (engine.searching)
        engine.clear_pending = true;
    else
        engine_clear_tables(engine);
}
