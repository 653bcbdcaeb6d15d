// Fuzz target for the command handler. Feeds command lines, either the raw
// bytes of the input split as the line reader splits them, or lines built
// from the input by a small grammar (position lines with legal and garbage
// moves, mutated FENs, setoption with every name and odd values, go lines
// with odd numbers). After every line: no fatal error but the engine's four
// fatal messages, the game board consistent, a search never touching the game board,
// and its best move and line legal.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "attack/attack_tables.h"
#include "board/board.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "board/move_text.h"
#include "fuzz/fatal_trap.h"
#include "fuzz/fen_model.h"
#include "movegen/generate.h"
#include "movegen/legal_move.h"
#include "movegen/move_list.h"
#include "search/main_search.h"
#include "search/records.h"
#include "search/tt.h"
#include "shell/console.h"
#include "shell/engine.h"
#include "shell/go.h"
#include "shell/line_reader.h"
#include "shell/options.h"
#include "shell/position.h"
#include "shell/startup.h"
#include "shell/uci.h"

namespace {

constexpr int MAX_LINES_PER_INPUT = 64;
constexpr unsigned char STRUCTURED_MARKER = 0xFF;
constexpr const char* FUZZ_LOG_FILE = "/dev/null";
constexpr char BAD_FEN_PREFIX[] = "board_from_fen(): bad FEN (pos=";
constexpr char MISSING_ARGUMENT[] = "parse_go(): missing argument";

// Records are large; the harness keeps them here, not on the stack.
Engine engine;
Board& game_board = engine.game_board;
Board board_before;
Board scratch_board;

[[noreturn]] void fault(const char* what, const std::string& line) {
    std::fprintf(stderr, "FUZZ FAULT: %s\nline (%zu bytes): %.300s\n", what, line.size(), line.c_str());
    std::abort();
}

void set_option(const char* name, const char* value) {
    std::string line = std::string("setoption name ") + name + " value " + value;
    setoption_command(engine.options, line.data());
    engine_options_changed(engine);
}

bool begins_with(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The line as the command handler reads it: from its first word on, every
// white-space character a blank, except in a "setoption" value after its
// "value" word.
std::string as_handled(std::string line) {
    std::size_t first = 0;
    while (first < line.size() && is_white(line[first])) first++;
    line.erase(0, first);
    const bool setoption = line.rfind("setoption", 0) == 0 && line.size() > 9 && is_white(line[9]);
    for (std::size_t i = 0; i < line.size(); i++) {
        if (!is_white(line[i])) continue;
        line[i] = ' ';
        if (setoption && i >= 5 && line.compare(i - 5, 5, "value") == 0) break;
    }
    return line;
}

// Whether "go" stops with its missing-argument message: a keyword that takes
// an argument is the last word. Words are split at blanks (the handler has
// turned all white space into blanks).
bool go_lacks_argument(const std::string& line) {
    static const char* const WITH_ARGUMENT[] = {"binc",     "btime", "depth", "mate", "movestogo",
                                                "movetime", "nodes", "winc",  "wtime"};
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') i++;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ') i++;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    for (std::size_t w = 1; w < words.size(); w++) {
        for (const char* keyword : WITH_ARGUMENT) {
            if (words[w] == keyword) {
                if (w + 1 == words.size()) return true;
                w++;
                break;
            }
        }
    }
    return false;
}

// The FEN text of a position line, as the position command cuts it.
bool position_fen(const std::string& line, std::string& fen) {
    const std::size_t at = line.find("fen ");
    if (at == std::string::npos) return false;
    const std::size_t moves = line.find("moves ");
    const std::size_t start = at + 4;
    std::size_t end = moves != std::string::npos ? moves - 1 : line.size();
    fen = end > start ? line.substr(start, end - start) : std::string();
    return true;
}

struct LineCall {
    char* line;
};

void call_execute(void* context) { execute_command(engine, static_cast<LineCall*>(context)->line); }

bool execute_trapped(std::string& text) {
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    LineCall call{buffer.data()};
    return run_trapped(call_execute, &call);
}

void reset_game_board() { board_from_fen(game_board, START_FEN); }

void check_search_result(const std::string& line) {
    MoveList list;
    scratch_board = board_before;
    gen_legal_moves(scratch_board, list);
    const BestLine& result = engine.search.best;
    const int best = result.move;
    if (list.count == 0) {
        if (best != MOVE_NONE) fault("a best move in a position without moves", line);
        return;
    }
    if (best == MOVE_NONE) fault("no best move although moves exist", line);
    // The principal variation, when it starts with the best move, must be
    // playable move by move.
    if (result.pv[0] != best) return;
    for (int i = 0; i < PV_SIZE && result.pv[i] != MOVE_NONE; i++) {
        const int move = result.pv[i];
        if (move == MOVE_NULL || !move_is_legal(scratch_board, move)) fault("illegal move in the best line", line);
        UndoRecord undo;
        make_move(scratch_board, undo, move);
        if (scratch_board.history_size >= KEY_HISTORY_CAPACITY) break;
    }
}

// Set KORVEL_FUZZ_TRACE to see every line run, when replaying one input.
const bool trace_lines = std::getenv("KORVEL_FUZZ_TRACE") != nullptr;

void run_line(std::string line) {
    if (trace_lines) std::fprintf(stderr, "> %.2000s\n", line.c_str());
    const std::string handled = as_handled(line);
    // "quit", with any white space around it, would end the process; its
    // meaning is tested elsewhere.
    if (handled.rfind("quit", 0) == 0 && handled.find_first_not_of(' ', 4) == std::string::npos) return;
    if (!text_equal(option_value(engine.options, OptionId::LOG_FILE), FUZZ_LOG_FILE))
        set_option("LogFile", FUZZ_LOG_FILE);

    if (begins_with(handled, "position ")) {
        std::string fen;
        const bool has_fen = position_fen(handled, fen);
        const bool finished = execute_trapped(line);
        // A FEN is refused when malformed, and also when the side that has
        // just moved is in check.
        const FenModel model =
            has_fen ? fen_model_read(fen, option_bool(engine.options, OptionId::UCI_CHESS960)) : FenModel{};
        const bool refused = has_fen && (!model.accepted || model.waiting_side_in_check);
        if (refused == finished) fault(finished ? "bad FEN accepted" : "good FEN rejected", line);
        if (!finished) {
            int pos = -1;
            if (fatal_trap_message.rfind(BAD_FEN_PREFIX, 0) != 0 ||
                std::sscanf(fatal_trap_message.c_str() + sizeof BAD_FEN_PREFIX - 1, "%d", &pos) != 1 ||
                fatal_trap_message != BAD_FEN_PREFIX + std::to_string(pos) + ")\n")
                fault("unexpected fatal message", line + " -> " + fatal_trap_message);
            if (pos < 0 || pos > static_cast<int>(fen.size())) fault("bad FEN pos outside the text", line);
            if ((model.accepted ? model.side_pos : model.error_pos) != pos) fault("bad FEN at another pos", line);
            // The engine would have ended here, so the board half set up
            // (its side not yet read, say) is never searched.
            reset_game_board();
            return;
        }
        if (!board_is_consistent(game_board)) fault("inconsistent board after position", line);
        return;
    }

    board_before = game_board;
    if (begins_with(handled, "go ") || handled == "go") {
        if (go_lacks_argument(handled)) {
            if (execute_trapped(line) || fatal_trap_message != MISSING_ARGUMENT)
                fault("missing go argument not fatal", line);
            return;
        }
        // Every search is bounded: a later "depth" overrides the line's limits
        // (a bare "go", a search without limits, becomes "go depth 1").
        line += line.size() % 2 == 0 ? " depth 1" : " depth 2";
        if (!execute_trapped(line)) fault("fatal error in go", line + " -> " + fatal_trap_message);
        if (!(game_board == board_before)) fault("the search changed the game board", line);
        check_search_result(line);
        return;
    }
    if (!execute_trapped(line)) fault("fatal error", line + " -> " + fatal_trap_message);
    if (!(game_board == board_before)) fault("the game board changed", line);
}

// Splits raw bytes as the line reader does: at each line feed (a carriage
// return before it removed), the last line needing none; a line that holds
// a NUL byte is no command and is skipped.
void run_raw(const std::uint8_t* data, std::size_t size) {
    std::size_t i = 0;
    int lines = 0;
    while (i < size && lines++ < MAX_LINES_PER_INPUT) {
        std::size_t end = i;
        while (end < size && data[end] != '\n') end++;
        std::string line(reinterpret_cast<const char*>(data + i), end - i);
        if (end < size && !line.empty() && line.back() == '\r') line.pop_back();
        i = end < size ? end + 1 : end;
        if (line.find('\0') != std::string::npos || line.size() > LINE_CEILING) continue;
        run_line(line);
    }
}

// ---------------------------------------------------------------------------
// Structured lines.

struct ByteSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool empty() const { return at >= size; }
    int take(int n) {  // 0 .. n - 1; 0 once the input is used up
        if (n <= 1 || empty()) return 0;
        int value = data[at++];
        if (n > 256 && !empty()) value = value << 8 | data[at++];
        return value % n;
    }
    template <typename T, std::size_t N>
    const T& pick(const T (&items)[N]) {
        return items[take(static_cast<int>(N))];
    }
};

// Every name of the option table, then odd spellings and unknown names.
constexpr const char* ODD_OPTION_NAMES[] = {"hash", "NULLMOVE REDUCTION", "Nonexistent", ""};
const char* pick_option_name(ByteSource& in) {
    const int i = in.take(OPTION_COUNT + static_cast<int>(std::size(ODD_OPTION_NAMES)));
    return i < OPTION_COUNT ? OPTION_TABLE[i].name : ODD_OPTION_NAMES[i - OPTION_COUNT];
}
constexpr const char* ODD_VALUES[] = {
    "",           "0",           "-1",
    "1",          "2",           "3",
    "4",          "300",         "301",
    "1024",       "1025",        "2147483647",
    "2147483648", "-2147483649", "99999999999999999999",
    "abc",        " 7",          "7 ",
    "true",       "TRUE",        "yes",
    "false",      "no",          "Always",
    "never",      "Fail High",   "After NullMove",
    "NEVER",      "\x01\x7f",    "value",
    "name",
};
constexpr const char* GO_WORDS[] = {
    "binc",   "btime",       "depth", "infinite", "mate", "movestogo", "movetime", "nodes",
    "ponder", "searchmoves", "winc",  "wtime",    "e2e4", "",          "Depth",
};
constexpr const char* NUMBERS[] = {
    "0",   "1",    "-1",   "2",     "5",          "10",          "50",         "100",
    "999", "1000", "1001", "-1000", "2147483647", "-2147483648", "4294967296", "99999999999999999999",
    "abc", "0x10", "+3",
};
constexpr const char* PLAIN_LINES[] = {
    "isready",
    "uci",
    "stop",
    "ponderhit",
    "ucinewgame",
    "debug on",
    "go",
    "position",
    "setoption",
    "isready ",
    "Isready",
    "",
    " ",
    "go infinite",
    "go ponder",
    "go searchmoves e2e4 d2d4",
    " stop\t",
    "\tgo depth 2",
    " position startpos moves e2e4",
    "go movetime -47",
    "go depth -2",
    "go mate -2",
    "ponderhit \r",
    " quit ",
};
constexpr const char* BASE_FENS[] = {
    START_FEN,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "4k3/1P6/8/8/8/8/6p1/4K3 w - - 0 1",
    "7k/8/8/8/8/8/8/K7 b - - 99 120",
    "QQQQQQQk/QQQQQQQQ/8/8/8/8/8/K7 w - - 0 1",
    "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1",
    "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
    // Chess960: X-FEN and Shredder-FEN fields, inner rooks, a king on its
    // rook's target.
    "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1",
    "2r1kr2/8/8/8/8/8/8/RR2K1RR w GBkq - 0 1",
    "4rk2/8/8/8/8/8/8/4RKR1 w Gge - 0 1",
    "rk4r1/pppppppp/8/8/8/8/PPPPPPPP/RK4R1 b KQga - 0 1",
};
constexpr const char* FEN_FIELD_SWAPS[] = {
    " x ",  " KQkqKQ ",     " kK ",   " e9 ",   " z3 ", " 99999999999999999999 ",
    " -5 ", " 4294967296 ", " e3 ",   " e6 ",   " - ",  "  ",
    " w ",  " b ",          "/",      "9",      "0",    "kk",
    "KK",   " HAha ",       " GBfc ", " KQqq ", " AQ ", " Hh ",
    " Bb ", " ABCD ",       "H",      "b",
};
constexpr const char* GARBAGE_MOVES[] = {
    "e2e4", "e7e8Q", "a1a1",  "--",  "e2",   "e2e4e5", "0000", "e1g1",
    "e8c8", "h7h8q", "a7a8n", "e2e", "i2i4", "e0e1",   "\t",   "e2e4\x01",
};

char random_text_char(ByteSource& in) {
    constexpr char ALPHABET[] = "pnbrqkPNBRQK12345678/ wb-abcdefgh0 9KQkqx";
    return ALPHABET[in.take(static_cast<int>(sizeof ALPHABET - 1))];
}

std::string random_placement(ByteSource& in) {
    std::string fen;
    for (int rank = 0; rank < 8; rank++) {
        int run = 0;
        for (int file = 0; file < 8; file++) {
            const int roll = in.take(4);
            if (roll > 0) {
                run++;
                continue;
            }
            if (run > 0) fen += static_cast<char>('0' + run);
            run = 0;
            fen += PIECE_LETTERS[in.take(12)];
        }
        if (run > 0) fen += static_cast<char>('0' + run);
        if (rank < 7) fen += '/';
    }
    return fen + (in.take(2) ? " w - - 0 1" : " b KQkq - 3 9");
}

std::string build_fen(ByteSource& in) {
    std::string fen = in.take(4) == 0 ? random_placement(in) : in.pick(BASE_FENS);
    const int mutations = in.take(4);
    for (int m = 0; m < mutations && !fen.empty(); m++) {
        const std::size_t at = static_cast<std::size_t>(in.take(static_cast<int>(fen.size()) + 1));
        switch (in.take(5)) {
            case 0:
                fen.resize(at);
                break;
            case 1:
                fen.insert(fen.begin() + static_cast<long>(at), random_text_char(in));
                break;
            case 2:
                if (at < fen.size()) fen.erase(at, 1);
                break;
            case 3:
                if (at < fen.size()) fen[at] = random_text_char(in);
                break;
            default: {
                // Replace the field around the blank at or after at.
                const std::size_t blank = fen.find(' ', at);
                if (blank == std::string::npos) break;
                const std::size_t next = fen.find(' ', blank + 1);
                fen.replace(blank, next == std::string::npos ? std::string::npos : next - blank + 1,
                            in.pick(FEN_FIELD_SWAPS));
            }
        }
    }
    return fen;
}

struct FenCall {
    const std::string* fen;
};
// Read as the position command will read it.
void call_fen(void* context) {
    const std::string& fen = *static_cast<FenCall*>(context)->fen;
    board_from_fen_text(scratch_board, fen.data(), static_cast<int>(fen.size()),
                        option_bool(engine.options, OptionId::UCI_CHESS960));
}

// Move tokens for the position in scratch_board: mostly legal moves, played
// on it, with garbage mixed in (the engine stops at the first bad token).
std::string move_tokens(ByteSource& in, int count) {
    std::string text;
    for (int i = 0; i < count && !in.empty(); i++) {
        MoveList list;
        gen_legal_moves(scratch_board, list);
        char move_text[8];
        if (list.count > 0 && in.take(8) != 0) {
            const int move = list.moves[in.take(list.count)];
            move_to_text(move, move_text, sizeof move_text);
            UndoRecord undo;
            make_move(scratch_board, undo, move);
            if (scratch_board.history_size >= KEY_HISTORY_CAPACITY - 1) scratch_board.history_size = 0;
            text += ' ';
            text += move_text;
        } else {
            text += ' ';
            text += in.pick(GARBAGE_MOVES);
        }
    }
    return text;
}

std::string build_position_line(ByteSource& in) {
    std::string line = "position";
    if (in.take(3) == 0) {
        line += in.take(2) ? " startpos" : " anything";
        board_from_fen(scratch_board, START_FEN, option_bool(engine.options, OptionId::UCI_CHESS960));
    } else {
        const std::string fen = build_fen(in);
        line += " fen " + fen;
        FenCall call{&fen};
        if (!run_trapped(call_fen, &call)) return line;
        // Refused by the position command; its moves could capture a king.
        if (square_is_attacked(scratch_board, scratch_board.side, king_square(scratch_board, scratch_board.side ^ 3)))
            return line;
    }
    if (in.take(4) == 0) return line;
    line += in.take(8) ? " moves" : " moves ";
    if (in.take(6) == 0) {
        // A long game of knight shuffles: thousands of plies, far past the
        // key history, before the tokens that follow.
        constexpr const char* SHUFFLE = " g1f3 g8f6 f3g1 f6g8";
        const int cycles = in.take(1600);
        for (int c = 0; c < cycles; c++) line += SHUFFLE;
        return line + (in.take(2) ? " e2e4" : "");
    }
    return line + move_tokens(in, in.take(300));
}

std::string build_line(ByteSource& in) {
    switch (in.take(8)) {
        case 0:
        case 1:
        case 2:
            return build_position_line(in);
        case 3: {
            std::string line = in.take(4) ? "setoption name " : "setoption  name ";
            line += pick_option_name(in);
            line += in.take(6) ? " value " : " value";
            return line + in.pick(ODD_VALUES);
        }
        case 4:
        case 5: {
            std::string line = "go";
            const int words = in.take(7);
            for (int w = 0; w < words; w++) {
                line += in.take(6) ? " " : "  ";
                line += in.pick(GO_WORDS);
                if (in.take(4)) line += std::string(" ") + in.pick(NUMBERS);
            }
            if (words == 0) line += " ";
            return line;
        }
        case 6:
            return in.pick(PLAIN_LINES);
        default: {
            std::string line;
            const int length = in.take(64);
            for (int i = 0; i < length; i++) line += static_cast<char>(in.take(256));
            return line;
        }
    }
}

void run_structured(const std::uint8_t* data, std::size_t size) {
    ByteSource in{data, size};
    for (int lines = 0; lines < MAX_LINES_PER_INPUT && !in.empty(); lines++) {
        std::string line = build_line(in);
        // As the line reader would deliver it: up to a line feed, and never
        // with a NUL byte.
        line = line.substr(0, line.find('\n'));
        if (line.find('\0') != std::string::npos) continue;
        run_line(line);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The engine's replies go nowhere; libFuzzer reports on standard error.
    const int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) dup2(null_fd, STDOUT_FILENO);
    init_console_io();
    init_engine_tables();
    engine_init(engine);
    engine.reads_input = false;  // the harness feeds the lines itself
    // A small table, allocated as the first "go" would. A "Hash" that an
    // input sets takes effect at its next "go", as in the engine; every input
    // starts again from the small table.
    set_option("Hash", "1");
    hash_alloc(engine.tt, option_spin(engine.options, OptionId::HASH));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    options_init(engine.options);
    set_option("LogFile", FUZZ_LOG_FILE);
    set_option("Hash", "1");
    hash_resize(engine.tt, option_spin(engine.options, OptionId::HASH));
    hash_clear(engine.tt);
    engine.clear_pending = false;
    engine.hold_bestmove = false;
    engine.bestmove_pending = false;
    engine.searching = false;
    search_reset(engine.search);
    reset_game_board();
    if (size > 0 && data[0] == STRUCTURED_MARKER)
        run_structured(data + 1, size - 1);
    else
        run_raw(data, size);
    return 0;
}
