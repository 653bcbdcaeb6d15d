// The engine at its limits and over long runs: games of thousands of plies
// with repetition detection checked against a full reference history, the
// deepest iterations on few pieces, the largest table, the command lines
// that have broken it before (the fuzz corpus, replayed through the binary),
// and resource hygiene: no leak or growth over thousands of position/go
// cycles, the log never held open, nothing written outside the log.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "attack/attack_tables.h"
#include "board/board.h"
#include "board/draw.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "board/move_text.h"
#include "movegen/generate.h"
#include "movegen/legal_move.h"
#include "movegen/move_list.h"
#include "shell/options.h"
#include "shell/position.h"
#include "testing/board_support.h"
#include "testing/engine_process.h"
#include "testing/test_environment.h"

namespace {

#ifdef KORVEL_SANITIZED
constexpr int DEEP_SEARCH_MS = 1500;
constexpr int HYGIENE_CYCLES = 1500;
#else
constexpr int DEEP_SEARCH_MS = 2500;
constexpr int HYGIENE_CYCLES = 4000;
#endif
constexpr int SEARCH_TIMEOUT_MS = 60000;
constexpr int MAX_ITERATION = 47;

struct Reliability : ::testing::Test {};

// ---------------------------------------------------------------------------
// In-process: a long game against a reference history.

// A game of quiet moves: no captures, pawn moves only at the given plies, so
// that long reversible stretches alternate with short ones.
struct LongGame {
    std::vector<std::string> moves;
    std::vector<std::uint64_t> keys;  // keys[k]: the position after k plies
    std::vector<int> reversible;      // plies since the last pawn move, uncapped
};

LongGame play_long_game(int plies, const std::vector<int>& pawn_plies, unsigned seed) {
    LongGame game;
    std::mt19937 random(seed);
    auto board = std::make_unique<Board>();
    board_from_fen(*board, START_FEN);
    game.keys.push_back(board->key);
    game.reversible.push_back(0);
    for (int ply = 0; ply < plies; ply++) {
        const bool pawn_turn = std::find(pawn_plies.begin(), pawn_plies.end(), ply) != pawn_plies.end();
        MoveList list;
        gen_legal_moves(*board, list);
        std::vector<int> candidates;
        for (int i = 0; i < list.count; i++) {
            const int move = list.moves[i];
            const int piece = board->squares[move_from_square(move)];
            if (board->squares[move_to_square(move)] != EMPTY || move_is_en_passant(move)) continue;
            if (move_is_castle(move)) continue;
            if (((piece & PAWN_FLAGS) != 0) == pawn_turn) candidates.push_back(move);
        }
        // Rarely nothing of the wanted kind is there (a check that only a
        // pawn or a capture can meet): any legal move then.
        if (candidates.empty())
            for (int i = 0; i < list.count; i++) candidates.push_back(list.moves[i]);
        std::shuffle(candidates.begin(), candidates.end(), random);
        // The first candidate that does not end the game.
        bool played = false;
        for (const int move : candidates) {
            const bool irreversible = (board->squares[move_from_square(move)] & PAWN_FLAGS) != 0 ||
                                      board->squares[move_to_square(move)] != EMPTY || move_is_en_passant(move);
            UndoRecord undo;
            make_move(*board, undo, move);
            MoveList replies;
            gen_legal_moves(*board, replies);
            if (replies.count == 0) {
                unmake_move(*board, move, undo);
                continue;
            }
            // The generator's own board keeps only recent keys; the reference
            // history is game.keys.
            if (board->history_size > KEY_HISTORY_CAPACITY / 2) {
                constexpr int KEPT = KEY_HISTORY_CAPACITY / 4;
                std::memmove(board->key_history, board->key_history + board->history_size - KEPT,
                             KEPT * sizeof board->key_history[0]);
                board->history_size = KEPT;
            }
            game.moves.push_back(move_text(move));
            game.keys.push_back(board->key);
            game.reversible.push_back(irreversible ? 0 : game.reversible.back() + 1);
            played = true;
            break;
        }
        if (!played) break;
    }
    return game;
}

// The draw rules as they read on the full history: more than 100 reversible
// plies, or the same key an even number (at least four) of reversible plies back.
bool reference_draw(const LongGame& game, int ply) {
    const int reversible = game.reversible[ply];
    if (reversible > 100) return true;
    for (int back = 4; back <= reversible; back += 2)
        if (game.keys[ply - back] == game.keys[ply]) return true;
    return false;
}

TEST_F(Reliability, RepetitionsStayRightInGamesPastTheKeyHistory) {
    // 9000 plies: more than twice the key history, with pawn moves late in the
    // game so that the last stretches hold both repetitions and fresh positions.
    constexpr int PLIES = 9000;
    const std::vector<int> pawn_plies = {1000, 3000, 3900, 4000, 5000, 6500, 8000, 8030, 8060, 8090, 8900};
    const LongGame game = play_long_game(PLIES, pawn_plies, 7);
    ASSERT_EQ(static_cast<int>(game.moves.size()), PLIES);

    auto board = std::make_unique<Board>();
    board_from_fen(*board, START_FEN);
    int draws = 0, repetitions = 0;
    for (int ply = 1; ply <= PLIES; ply++) {
        const std::string& move = game.moves[ply - 1];
        ASSERT_TRUE(play_move_text(*board, move.c_str(), static_cast<int>(move.size()))) << ply;
        ASSERT_LE(board->history_size, KEY_HISTORY_CAPACITY);
        ASSERT_EQ(board->key, game.keys[ply]);
        const bool expected = reference_draw(game, ply);
        ASSERT_EQ(is_draw(*board), expected) << "ply " << ply;
        draws += expected;
        repetitions += expected && game.reversible[ply] <= 100;
        if (ply % 250 == 0) {
            ASSERT_TRUE(board_is_consistent(*board)) << ply;
        }
    }
    // The game must exercise both answers inside the fifty-move window.
    EXPECT_GT(repetitions, 10);
    EXPECT_LT(draws, PLIES);

    // The same game as one position command gives the same record.
    std::string line = "position startpos moves";
    for (const std::string& move : game.moves) line += " " + move;
    static Board game_board;
    position_command(game_board, line.c_str());
    EXPECT_TRUE(game_board == *board);
    EXPECT_TRUE(board_is_consistent(game_board));
}

// ---------------------------------------------------------------------------
// Through the binary.

std::string moves_line(const LongGame& game) {
    std::string line = "position startpos moves";
    for (const std::string& move : game.moves) line += " " + move;
    return line;
}

// Reads up to "bestmove"; the deepest "info depth" seen and the move text.
struct SearchEnd {
    bool arrived = false;
    int deepest = 0;
    std::string best;
};

SearchEnd read_search(EngineProcess& engine, int timeout_ms = SEARCH_TIMEOUT_MS) {
    SearchEnd end;
    std::vector<std::string> lines;
    end.arrived = engine_read_until(engine, "bestmove", timeout_ms, &lines);
    for (const std::string& line : lines) {
        int depth = 0;
        if (std::sscanf(line.c_str(), "info depth %d", &depth) == 1) end.deepest = std::max(end.deepest, depth);
    }
    if (end.arrived) {
        std::istringstream words(lines.back());
        std::string word;
        words >> word >> end.best;
    }
    return end;
}

bool legal_in(const char* fen, const std::string& move_text) {
    auto board = std::make_unique<Board>();
    board_from_fen(*board, fen);
    return play_move_text(*board, move_text.c_str(), static_cast<int>(move_text.size()));
}

EngineExit quit_engine(EngineProcess& engine) {
    engine_send_line(engine, "quit");
    return engine_wait(engine, SEARCH_TIMEOUT_MS);
}

TEST_F(Reliability, DeepestIterationsOnFewPiecesStopCleanly) {
    struct DeepCase {
        const char* fen;
        bool ends_by_itself;  // reaches the last iteration before "stop"
    };
    const DeepCase cases[] = {
        {"8/8/4k3/8/8/4K3/8/8 w - - 0 1", true},     // bare kings: a draw at every node
        {"8/8/8/4k3/8/8/4P3/4K3 w - - 0 1", false},  // king and pawn
        {"8/8/8/3k4/8/8/8/Q3K3 w - - 0 1", false},   // king and queen
        {"8/8/8/4k3/8/8/8/R3K3 w - - 0 1", false},   // king and rook
    };
    for (const DeepCase& c : cases) {
        SCOPED_TRACE(c.fen);
        EngineProcess engine;
        ASSERT_TRUE(engine_start(engine));
        engine_send_line(engine, std::string("position fen ") + c.fen);
        engine_send_line(engine, "go infinite");
        engine_idle(engine, c.ends_by_itself ? 300 : DEEP_SEARCH_MS);
        engine_send_line(engine, "stop");
        const SearchEnd end = read_search(engine);
        ASSERT_TRUE(end.arrived);
        EXPECT_TRUE(legal_in(c.fen, end.best)) << end.best;
        if (c.ends_by_itself) {
            EXPECT_EQ(end.deepest, MAX_ITERATION);
        }
        EXPECT_LE(end.deepest, MAX_ITERATION);
        std::printf("[ deep     ] %s: deepest iteration %d\n", c.fen, end.deepest);
        const EngineExit exit_info = quit_engine(engine);
        EXPECT_TRUE(exit_info.exited && exit_info.exit_code == 0);
        EXPECT_EQ(engine.error_text, "");
    }
}

// A "Vm...:" figure of /proc/<pid>/status, in kilobytes.
long status_kilobytes(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + field.size());
    return -1;
}
long resident_kilobytes(pid_t pid) { return status_kilobytes(pid, "VmRSS:"); }
long mapped_kilobytes(pid_t pid) { return status_kilobytes(pid, "VmSize:"); }

TEST_F(Reliability, LargestAndOutOfRangeHashSizesAllocateAndSearch) {
    constexpr long KILOBYTES_PER_MEGABYTE = 1024;
    struct HashCase {
        const char* value;
        long megabytes;  // what the table must hold at least
    };
    const HashCase cases[] = {{"1024", 1024}, {"99999999999", 1024}, {"0", 1}, {"-5", 1}};
    for (const HashCase& c : cases) {
        SCOPED_TRACE(c.value);
        EngineProcess engine;
        ASSERT_TRUE(engine_start(engine));
        engine_send_line(engine, std::string("setoption name Hash value ") + c.value);
        engine_send_line(engine, "go depth 6");
        const SearchEnd end = read_search(engine);
        ASSERT_TRUE(end.arrived);
        EXPECT_TRUE(legal_in(START_FEN, end.best));
        // The table comes as zero pages that become resident only as the
        // search touches them: its size shows in the mapped memory.
        if (c.megabytes > 1) {
            EXPECT_GE(mapped_kilobytes(engine.pid), c.megabytes * KILOBYTES_PER_MEGABYTE);
        }
        const EngineExit exit_info = quit_engine(engine);
        EXPECT_TRUE(exit_info.exited && exit_info.exit_code == 0);
        EXPECT_EQ(engine.error_text, "");
    }
}

// Whether the move is legal in the position the game ends in.
bool legal_after(const LongGame& game, const std::string& move_text) {
    auto board = std::make_unique<Board>();
    board_from_fen(*board, START_FEN);
    for (const std::string& move : game.moves)
        if (!play_move_text(*board, move.c_str(), static_cast<int>(move.size()))) return false;
    return play_move_text(*board, move_text.c_str(), static_cast<int>(move_text.size()));
}

TEST_F(Reliability, LongestGamesThroughTheBinary) {
    const LongGame game = play_long_game(9000, {1000, 5000, 8990}, 11);
    // 14,000 plies, far more than one read of the pipe holds: still one line,
    // played to its end, so the answer is a move of the side to move there.
    const LongGame longer = play_long_game(14000, {1000, 5000, 12000}, 13);
    ASSERT_GT(moves_line(longer).size(), 65535u);

    EngineProcess engine;
    ASSERT_TRUE(engine_start(engine));
    for (const LongGame* g : {&game, &longer}) {
        engine_send_line(engine, moves_line(*g));
        engine_send_line(engine, "go depth 5");
        const SearchEnd end = read_search(engine);
        ASSERT_TRUE(end.arrived);
        EXPECT_TRUE(legal_after(*g, end.best)) << end.best << " after " << g->moves.size() << " plies";
    }
    engine_send_line(engine, "isready");
    EXPECT_TRUE(engine_read_until(engine, "readyok"));
    const EngineExit exit_info = quit_engine(engine);
    EXPECT_TRUE(exit_info.exited && exit_info.exit_code == 0);
    EXPECT_EQ(engine.error_text, "");
}

// Every input kept in the fuzz corpus, fed to the real engine as its whole
// standard input: it ends normally at the end of input, or through one of
// the engine's four fatal messages, and never crashes or hangs.
TEST_F(Reliability, FuzzCorpusReplaysThroughTheBinary) {
    const std::string corpus = std::string(KORVEL_SOURCE_DIR) + "/fuzz/corpus/uci";
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        std::ifstream file(entry.path(), std::ios::binary);
        std::string input((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (!input.empty() && static_cast<unsigned char>(input[0]) == 0xFF) continue;  // grammar input, harness only
        SCOPED_TRACE(entry.path().filename().string());
        const EngineRun run = engine_run(input, {}, SEARCH_TIMEOUT_MS);
        ASSERT_TRUE(run.started);
        EXPECT_FALSE(run.exit_info.timed_out);
        const bool fatal = run.error_text.rfind("board_from_fen(): bad FEN (pos=", 0) == 0 ||
                           run.error_text == "parse_go(): missing argument";
        if (fatal) {
            EXPECT_EQ(run.exit_info.signal_number, SIGABRT);
        } else {
            EXPECT_TRUE(run.exit_info.exited && run.exit_info.exit_code == 0) << run.error_text;
            EXPECT_EQ(run.error_text, "");
        }
        replayed++;
    }
    EXPECT_GT(replayed, 5);
}

// A FEN whose side that has just moved is in check (found by the fuzzer: the
// search captured that king and read outside its tables) is refused like a
// bad FEN, at the side-to-move field. A side to move in check is fine.
TEST_F(Reliability, PositionsWithTheWaitingKingInCheckAreRefused) {
    struct RefusalCase {
        const char* fen;
        bool refused;
    };
    const RefusalCase cases[] = {
        {"QQQQQQQk/QQQQQQQQ/8/8/8/8/8/K7 w - - 0 1", true},
        {"8/8/4k3/8/2B5/8/3NK3/8 w - - 0 1", true},  // the bishop on c4 checks the king on e6
        {"8/8/8/3kK3/8/8/8/8 b - - 0 1", true},      // kings side by side
        {"4k3/8/8/8/8/8/4q3/4K3 w - - 0 1", false},  // white to move and in check
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.fen);
        const EngineRun run =
            engine_run(std::string("position fen ") + c.fen + "\ngo depth 3\n", {}, SEARCH_TIMEOUT_MS);
        const std::string fen = c.fen;
        if (c.refused) {
            EXPECT_EQ(run.exit_info.signal_number, SIGABRT);
            EXPECT_EQ(run.error_text, "board_from_fen(): bad FEN (pos=" + std::to_string(fen.find(' ') + 1) + ")\n");
            EXPECT_EQ(run.output, ENGINE_STARTUP_LINE);
        } else {
            EXPECT_TRUE(run.exit_info.exited && run.exit_info.exit_code == 0);
            EXPECT_NE(run.output.find("bestmove e1e2"), std::string::npos);
        }
    }
}

// With UCI_Chess960 on, a refused FEN ends the engine before any search, as
// in standard chess: a castling field naming the black long right twice (the
// fuzzer's find), and a FEN cut short in its placement (the fuzz harness,
// which goes on after a refusal, once searched its half-set-up board).
TEST_F(Reliability, Chess960RefusedFensEndTheEngineBeforeASearch) {
    const struct {
        const char* fen;
        int pos;  // -1: accepted
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQqq - 0 1", 49},
        {"6", 1},
        {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        const EngineRun run =
            engine_run(std::string("setoption name UCI_Chess960 value true\nposition fen ") + c.fen + "\ngo depth 3\n",
                       {}, SEARCH_TIMEOUT_MS);
        if (c.pos >= 0) {
            EXPECT_EQ(run.exit_info.signal_number, SIGABRT);
            EXPECT_EQ(run.error_text, "board_from_fen(): bad FEN (pos=" + std::to_string(c.pos) + ")\n");
            EXPECT_EQ(run.output, ENGINE_STARTUP_LINE);
        } else {
            EXPECT_TRUE(run.exit_info.exited && run.exit_info.exit_code == 0);
            EXPECT_NE(run.output.find("bestmove "), std::string::npos);
        }
    }
}

// ---------------------------------------------------------------------------
// Resource hygiene.

struct TempDir {
    std::string path;
    TempDir() {
        char pattern[] = "/tmp/korvel-reliability-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(path)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// What the engine's descriptors point at (it may have inherited some from
// the test runner besides its three standard streams).
std::vector<std::string> open_files(pid_t pid) {
    std::vector<std::string> targets;
    const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
    DIR* listing = opendir(dir.c_str());
    if (listing == nullptr) return targets;
    while (const dirent* entry = readdir(listing)) {
        if (entry->d_name[0] == '.') continue;
        char target[4096];
        const ssize_t length = readlink((dir + "/" + entry->d_name).c_str(), target, sizeof target - 1);
        if (length > 0) targets.emplace_back(target, static_cast<std::size_t>(length));
    }
    closedir(listing);
    std::sort(targets.begin(), targets.end());
    return targets;
}

// The log is opened and closed around each line; right after a line it may
// still be closing, so allow it a moment before calling it held.
bool back_to_descriptors(pid_t pid, const std::vector<std::string>& baseline) {
    constexpr int ATTEMPTS = 200;
    constexpr useconds_t PAUSE_US = 1000;
    for (int i = 0; i < ATTEMPTS; i++) {
        if (open_files(pid) == baseline) return true;
        usleep(PAUSE_US);
    }
    return false;
}

TEST_F(Reliability, ThousandsOfCyclesLeakNothingAndHoldNoFile) {
    TempDir dir;
    EngineStart start;
    start.work_dir = dir.path;
    EngineProcess engine;
    ASSERT_TRUE(engine_start(engine, start));
    engine_send_line(engine, "isready");
    ASSERT_TRUE(engine_read_until(engine, "readyok"));
    const std::vector<std::string> baseline = open_files(engine.pid);
    // The smallest table: its zero pages become resident as searches touch
    // them, which the flat-size check below allows for.
    engine_send_line(engine, "setoption name Hash value 1");
    engine_send_line(engine, "setoption name Log value true");
    const LongGame game = play_long_game(60, {}, 3);
    long resident_early = 0;
    int bestmoves = 0;
    for (int cycle = 0; cycle < HYGIENE_CYCLES; cycle++) {
        // A fresh position of varying length, an option value replaced (its
        // text is freed and copied), a search, and now and then a log switch.
        std::string line = "position startpos moves";
        for (int i = 0; i < cycle % 60; i++) line += " " + game.moves[i];
        engine_send_line(engine, line);
        engine_send_line(engine, "setoption name Aspiration Window value " + std::to_string(cycle % 300 + 1));
        if (cycle % 500 == 0)
            engine_send_line(engine, "setoption name LogFile value korvel-" + std::to_string(cycle / 500) + ".log");
        engine_send_line(engine, cycle % 7 == 0 ? "go movetime 1" : "go depth 1");
        if (read_search(engine).arrived) bestmoves++;
        if (cycle == HYGIENE_CYCLES / 10) resident_early = resident_kilobytes(engine.pid);
        if (cycle % 200 == 0) {
            EXPECT_TRUE(back_to_descriptors(engine.pid, baseline)) << "a file held open at cycle " << cycle;
        }
    }
    EXPECT_EQ(bestmoves, HYGIENE_CYCLES);
#ifndef KORVEL_SANITIZED
    // Without the sanitizer's quarantine the resident size must stay flat,
    // but for the rest of the 1 MB table.
    constexpr long TABLE_KB = 1024;
    constexpr long GROWTH_ALLOWED_KB = 1024 + TABLE_KB;
    EXPECT_LE(resident_kilobytes(engine.pid), resident_early + GROWTH_ALLOWED_KB);
#else
    (void)resident_early;
#endif
    // Under the sanitizers LeakSanitizer reports at this exit, on standard
    // error and with a failing status.
    const EngineExit exit_info = quit_engine(engine);
    EXPECT_TRUE(exit_info.exited && exit_info.exit_code == 0);
    EXPECT_EQ(engine.error_text, "");
    // Nothing but the log files chosen.
    std::vector<std::string> expected;
    for (int i = 0; i * 500 < HYGIENE_CYCLES; i++) expected.push_back("korvel-" + std::to_string(i) + ".log");
    expected.push_back("korvel.log");  // the default name, used until the first switch
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.entries(), expected);
}

TEST_F(Reliability, NothingIsWrittenOutsideTheLog) {
    const std::string session =
        "uci\nisready\nsetoption name Hash value 2\nposition startpos moves e2e4 e7e5\ngo depth 4\n"
        "go movetime 50\nposition fen 8/8/8/4k3/8/8/4P3/4K3 w - - 0 1\ngo infinite\nstop\n";
    struct LogCase {
        const char* setting;             // setoption lines before the session
        std::vector<std::string> files;  // what the working directory holds after it
    };
    const LogCase cases[] = {
        {"", {}},
        {"setoption name LogFile value game.log\nsetoption name Log value true\n", {"game.log"}},
        {"setoption name LogFile value /nonexistent-dir/korvel.log\nsetoption name Log value true\n", {}},
        {"setoption name Log value false\n", {}},
    };
    for (const LogCase& c : cases) {
        SCOPED_TRACE(c.setting);
        TempDir dir;
        EngineStart start;
        start.work_dir = dir.path;
        const EngineRun run = engine_run(std::string(c.setting) + session + "isready\n", start, SEARCH_TIMEOUT_MS);
        EXPECT_TRUE(run.exit_info.exited && run.exit_info.exit_code == 0);
        EXPECT_EQ(run.error_text, "");
        EXPECT_NE(run.output.find("readyok"), std::string::npos);
        EXPECT_EQ(dir.entries(), c.files);
    }
}

}  // namespace
