// The search through the real engine binary: the go/stop/ponderhit protocol
// as a table of scripted sessions, reproducible node counts across fresh
// processes for every search option, and refereed self-play games.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "attack/attack_tables.h"
#include "board/board.h"
#include "board/draw.h"
#include "board/fen.h"
#include "board/keys.h"
#include "board/make_move.h"
#include "board/move_text.h"
#include "board/types.h"
#include "eval/pst.h"
#include "movegen/legal_move.h"
#include "movegen/move_list.h"
#include "movegen/perft.h"
#include "testing/engine_process.h"
#include "testing/report_lines.h"
#include "testing/test_environment.h"

namespace {

#ifdef KORVEL_SANITIZED
// The tests that expect two transcripts to differ (an option against the defaults, a warm table
// against a cleared one, a 1 MB table against a 4 MB one) need a depth at which the difference
// already shows. A lower value can make them fail although the engine behaves the same.
constexpr int DETERMINISM_DEPTH = 4;
// An upper bound for each self-play game: self_play also ends at a draw or when no legal move is
// left.
constexpr int SELF_PLAY_PLIES = 12;
#else
constexpr int DETERMINISM_DEPTH = 6;
// 30 plies are 15 moves for each side, so a game starting with 2000 ms and no increment leaves
// about 133 ms for a move on average.
constexpr int SELF_PLAY_PLIES = 30;
#endif
// The limit for one wait, not for a whole scenario: a script with three waits may take three times
// as long before it is given up. It must exceed the longest time a single search or exit can need
// on a slow machine.
constexpr int SEARCH_TIMEOUT_MS = 20000;
// How far past "go nodes" a search may run (see the README).
constexpr long long NODE_OVERSHOOT_BOUND = 1;
// The mark is stored in the same list as the engine's output, so it must be a text that the engine
// does not print and that begins with none of the prefixes the checks count.
const std::string MARK = "#mark";

// The pawn on b3 covers a2 and the king on c3 covers b2, which leaves b1. Scenarios use this
// position for a search that ends without being told to, and they compare the answer with a1b1
// literally.
const char* const SINGLE_MOVE_FEN = "7r/8/8/8/8/1pk5/8/K7 w - - 0 1";  // only Ka1-b1
// The queen on f7 gives mate, protected by the bishop on c4. Black is to move and in check,
// whereas in the next position Black is not in check; both must give the same null move answer.
const char* const MATED_FEN = "r1bqkbnr/pppp1Qpp/2n5/4p3/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 0 4";
// The queen on f7 takes g8, g7 and h7 from the king on h8 without attacking h8 itself.
const char* const STALEMATE_FEN = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";
// Sixteen queens: the first iteration takes minutes.
const char* const QUEENS_FEN = "rnbqkbnr/qqqqqqqq/8/8/8/8/QQQQQQQQ/RNBQKBNR w - - 0 1";

// One step of a scripted session.
struct Action {
    // SEND, SEND_RAW and CLOSE_INPUT act on the engine's input and read nothing. WAIT_FOR, IDLE
    // and MARK_HERE move output into the transcript. WAIT_EXIT does neither; what the engine
    // printed until then is collected at the end of run_script.
    enum Kind { SEND, SEND_RAW, WAIT_FOR, IDLE, MARK_HERE, CLOSE_INPUT, WAIT_EXIT } kind;
    // The line, the raw bytes or the awaited prefix, depending on the kind; empty for the kinds
    // that need no text.
    std::string text;
    // Read for IDLE only. The limit of a WAIT_FOR or WAIT_EXIT is SEARCH_TIMEOUT_MS.
    int ms = 0;
};
// The text may contain line feeds of its own. Scenarios use that to hand over several commands in
// one piece, so that the later ones are already there while the first "go" runs.
Action send(std::string line) { return {Action::SEND, std::move(line)}; }
// The bytes as they are, without a line feed added.
Action send_raw(std::string bytes) { return {Action::SEND_RAW, std::move(bytes)}; }
// One wait ends at the first line with the prefix. A script with three "go" commands therefore
// needs three waits for "bestmove" before it can rely on all the answers having come.
Action wait_for(std::string prefix) { return {Action::WAIT_FOR, std::move(prefix)}; }
// Real time passes here, then everything that has arrived is taken. Checks that something has not
// been printed yet rest on this pause being long enough for it to appear if it were coming.
Action idle(int ms) { return {Action::IDLE, "", ms}; }
// Splits the transcript into before and after. Place it after the idle or wait whose output
// belongs to the first part and before the command whose effect is to be seen in the second.
Action mark() { return {Action::MARK_HERE, ""}; }
// Gives the engine the end of its input, which it must treat like "quit".
Action close_input() { return {Action::CLOSE_INPUT, ""}; }
// Waits for the engine to end by itself, its input still open.
Action wait_exit() { return {Action::WAIT_EXIT, ""}; }

// All that a check gets to see: it runs after the process has ended and cannot ask the engine
// anything more. If timeouts is not empty, the lines may be incomplete.
struct Transcript {
    std::vector<std::string> lines;  // output lines in order, with MARK where the script marked
    // The prefix of each wait that ran out, "exit" for an engine that did not end, or the message
    // that it did not start.
    std::vector<std::string> timeouts;
    EngineExit exit_info;
    std::string error_text;
};

// A timeout of 0 takes the lines that are already there and does not wait for more, so the call
// cannot delay a script.
void take_waiting_lines(EngineProcess& engine, Transcript& t) {
    std::string line;
    while (engine_read_line(engine, line, 0)) t.lines.push_back(line);
}

// Runs one script in a process of its own, so no table, option or position carries over between
// scripts. A wait that runs out is noted and the script goes on; callers must look at timeouts
// before they trust the lines.
Transcript run_script(const std::vector<Action>& actions, const EngineStart& start = {}) {
    Transcript t;
    EngineProcess engine;
    if (!engine_start(engine, start)) {
        // Reported through timeouts, the one field that every caller checks, so a missing binary
        // does not pass for an engine that printed nothing.
        t.timeouts.push_back("engine did not start");
        return t;
    }
    for (const Action& a : actions) {
        switch (a.kind) {
            case Action::SEND:
                engine_send_line(engine, a.text);
                break;
            case Action::SEND_RAW:
                engine_send(engine, a.text);
                break;
            case Action::WAIT_FOR:
                // The lines passed on the way to the awaited one are added too, so a wait loses no
                // output and the transcript keeps the engine's order.
                if (!engine_read_until(engine, a.text, SEARCH_TIMEOUT_MS, &t.lines)) t.timeouts.push_back(a.text);
                break;
            case Action::IDLE:
                engine_idle(engine, a.ms);
                take_waiting_lines(engine, t);
                break;
            case Action::MARK_HERE:
                // Take what has already arrived before placing the mark. Otherwise those lines
                // would be read by a later step and land behind the mark, and an answer sent too
                // early would look like one sent in time.
                take_waiting_lines(engine, t);
                t.lines.push_back(MARK);
                break;
            case Action::CLOSE_INPUT:
                engine_close_input(engine);
                break;
            case Action::WAIT_EXIT:
                // The input is still open here, so an engine that ends only when its input ends
                // runs into the timeout. The exit status itself is recorded by the wait after the
                // loop.
                if (engine_wait(engine, SEARCH_TIMEOUT_MS).timed_out) t.timeouts.push_back("exit");
                break;
        }
    }
    // Scripts without a "quit" end here: the end of input makes the engine leave, so each scenario
    // also tests a normal end. After CLOSE_INPUT or WAIT_EXIT this is a second call or comes after
    // the exit.
    engine_close_input(engine);
    t.exit_info = engine_wait(engine, SEARCH_TIMEOUT_MS);
    // Output sent after the last reading step. For a script that ends with "quit" and wait_exit()
    // this is where its "bestmove" enters the transcript, so it must come after the wait for the
    // exit.
    take_waiting_lines(engine, t);
    t.error_text = engine.error_text;
    return t;
}

// Prefixes need care: iteration 2 prints "info depth 2" when it starts and "info depth 2 nodes
// ..." when it is done. Counting "info depth 2" finds both, so checks for completed iterations add
// " nodes", while checks that an iteration never began leave it out.
int count_prefix(const Transcript& t, const std::string& prefix, bool after_mark = false) {
    // With after_mark set and no mark in the transcript, nothing is counted and the result is 0.
    bool counting = !after_mark;
    int n = 0;
    for (const std::string& line : t.lines) {
        if (line == MARK) counting = true;
        if (counting && starts_with(line, prefix)) n++;
    }
    return n;
}

// Without a mark in the transcript this counts all of its lines.
int count_before_mark(const Transcript& t, const std::string& prefix) {
    int n = 0;
    for (const std::string& line : t.lines) {
        if (line == MARK) break;
        if (starts_with(line, prefix)) n++;
    }
    return n;
}

// Compares whole lines: "info depth 5" finds the line that starts iteration 5, but not "info depth
// 5 nodes ...", which ends it.
bool has_line(const Transcript& t, const std::string& line) {
    for (const std::string& l : t.lines)
        if (l == line) return true;
    return false;
}

bool is_number(const std::string& w) {
    // Skip one leading minus sign. An empty word and a lone "-" both leave i at the end of the
    // word and are refused; "-12" passes, "+3" and "1.5" do not.
    std::size_t i = (!w.empty() && w[0] == '-') ? 1 : 0;
    if (i == w.size()) return false;
    for (; i < w.size(); i++)
        if (w[i] < '0' || w[i] > '9') return false;
    return true;
}

// Whether the line has exactly this shape, "#" standing for a number.
bool line_shaped(const std::string& line, const std::vector<std::string>& shape) {
    const std::vector<std::string> w = words(line);
    // The number of words must agree as well, which keeps "info depth 3" with its three words
    // apart from the seven words of a completed iteration.
    if (w.size() != shape.size()) return false;
    for (std::size_t i = 0; i < w.size(); i++) {
        // A "#" accepts any whole number; any other word must match literally.
        if (shape[i] == "#" ? !is_number(w[i]) : w[i] != shape[i]) return false;
    }
    return true;
}

// Must follow the format in send_iteration_done. Checks take the depth from word 2 and the node
// count from word 4.
const std::vector<std::string> ITERATION_DONE = {"info", "depth", "#", "nodes", "#", "time", "#"};
// Must follow the first line of send_statistics. Checks take the nodes from word 2, the time in
// milliseconds from word 4 and the nodes per second from word 6. The same shape comes as a
// progress line during a search and again just before "bestmove".
const std::vector<std::string> STATISTICS = {"info", "nodes", "#", "time", "#", "nps", "#", "cpuload", "#"};

// The depth of the last completed iteration ("info depth D nodes ..."), or 0.
int last_completed_depth(const Transcript& t) {
    // Later matches overwrite earlier ones, so in a script with several searches the result
    // belongs to the last one that completed an iteration.
    int depth = 0;
    for (const std::string& line : t.lines)
        if (line_shaped(line, ITERATION_DONE)) depth = std::stoi(words(line)[2]);
    return depth;
}

// Returns an empty string if no line has the prefix; bestmove_of then yields an empty move text.
std::string last_with(const Transcript& t, const std::string& prefix) {
    std::string found;
    for (const std::string& line : t.lines)
        if (starts_with(line, prefix)) found = line;
    return found;
}

bool move_is_legal_in(const char* fen, const std::string& text) {
    Board board;
    board_from_fen(board, fen);
    // The text is read against the board first, and MOVE_NONE is sorted out before the legality
    // test, because it stands for a text that gave no move.
    const int move = move_from_text(text.c_str(), board);
    return move != MOVE_NONE && move_is_legal(board, move);
}

std::string bestmove_of(const std::string& line) {
    const std::vector<std::string> w = words(line);
    // The second word is the move, with or without a ponder move behind it. A line that is too
    // short gives an empty text.
    return w.size() >= 2 ? w[1] : "";
}

// One row of the protocol table: the name appears in failure messages, the actions are run in a
// fresh engine, and check judges the finished transcript.
struct Scenario {
    std::string name;
    std::vector<Action> actions;
    std::function<void(const Transcript&)> check;
};

// For scripts in which the answer must be held back until the command after the mark. The script
// has to contain a mark; without one the first count covers everything and the second is 0.
void expect_one_bestmove_after_mark(const Transcript& t) {
    EXPECT_EQ(count_before_mark(t, "bestmove"), 0);
    EXPECT_EQ(count_prefix(t, "bestmove", true), 1);
}

// Legality in one of these positions shows which one the engine searched. In START White is to
// move and in the other two Black, so a move legal in START cannot be legal in them.
const std::string START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const std::string AFTER_E4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
const std::string AFTER_D4 = "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 1";

// A search without an end of its own ("go", or a limit below zero, which
// used to mean none) and a "go" behind it, then "quit" or the end of input:
// the script ends, one "bestmove" per "go".
std::vector<Scenario> scripts_behind_an_endless_go() {
    // Builds four first commands times two endings, eight scenarios in all, each with one answer
    // expected for each of its two "go" commands.
    std::vector<Scenario> table;
    static const char* const FIRST[] = {"go", "go movetime -47", "go depth -2", "go mate -2"};
    for (const char* first : FIRST) {
        for (const bool quit : {true, false}) {
            // Everything goes out in a single send, so the second "go" and the "quit" are waiting
            // while the first search runs.
            std::vector<Action> actions = {send(std::string(first) + "\ngo depth 2" + (quit ? "\nquit" : ""))};
            // With "quit" the input stays open, so the exit must come from the command itself.
            // Without it the end of input is the only thing that can end the endless first search.
            actions.push_back(quit ? wait_exit() : close_input());
            table.push_back({std::string(first) + ", a go behind it, then " + (quit ? "quit" : "the end of input"),
                             actions, [](const Transcript& t) {
                                 EXPECT_TRUE(t.exit_info.exited && t.exit_info.exit_code == 0);
                                 EXPECT_EQ(count_prefix(t, "bestmove"), 2);
                                 for (const std::string& line : t.lines) {
                                     if (starts_with(line, "bestmove")) {
                                         // The script sends no position, so both searches are
                                         // expected to start from the initial position.
                                         EXPECT_TRUE(move_is_legal_in(START.c_str(), bestmove_of(line))) << line;
                                     }
                                 }
                             }});
        }
    }
    return table;
}

// Searches whose node limit cuts an iteration somewhere among its lines.
std::vector<Action> multipv_cut_script() {
    // The options are set once and hold for all the searches, which run one after another in the
    // same process.
    std::vector<Action> actions = {send("setoption name Playing Mode value Modern"),
                                   send("setoption name MultiPV value 6")};
    static const char* const FENS[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 1",
        "rnbqkb1r/pp1p1ppp/4pn2/2p5/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 0 4",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    };
    for (const char* fen : FENS) {
        // Four positions times four node limits give 16 searches, the number that
        // expect_cut_lines_best_first checks at its end. Change both together.
        for (const char* nodes : {"20000", "45000", "70000", "110000"}) {
            actions.push_back(send(std::string("position fen ") + fen));
            actions.push_back(send(std::string("go nodes ") + nodes));
            actions.push_back(wait_for("bestmove"));
        }
    }
    return actions;
}

// A score in centipawns, mates beyond any of them.
int score_value(const std::vector<std::string>& w) {
    const auto at = std::find(w.begin(), w.end(), "score");
    if (at + 2 >= w.end()) return 0;
    const int n = std::stoi(at[2]);
    // A "cp" value is taken as it is; only a mate has to be mapped onto the same scale.
    if (at[1] != "mate") return n;
    // A quicker mate ranks higher and a later defeat ranks above an early one: "mate 2" gives
    // 99998 and "mate 5" gives 99995, while "mate -1" gives -99999 and "mate -3" gives -99997.
    return n > 0 ? 100000 - n : -100000 - n;
}

// The lines of each search's last batch (from its last "multipv 1" to its
// "bestmove") in order and best first, and the best move line 1's.
void expect_cut_lines_best_first(const Transcript& t) {
    // The "info multipv" lines collected so far for the current search, each split into words.
    std::vector<std::vector<std::string>> batch;
    int searches = 0;
    for (const std::string& line : t.lines) {
        const std::vector<std::string> w = words(line);
        if (starts_with(line, "info multipv ")) {
            if (w[2] == "1") batch.clear();
            batch.push_back(w);
            continue;
        }
        if (!starts_with(line, "bestmove")) continue;
        searches++;
        SCOPED_TRACE(searches);
        // Fails for a search that reported no line at all, and protects the access to batch[0]
        // below.
        ASSERT_FALSE(batch.empty());
        for (std::size_t i = 0; i < batch.size(); i++) {
            // The lines must be numbered 1, 2, 3 and so on without a gap. How many there are is
            // left open, since the node limit may cut the iteration before all six are done.
            EXPECT_EQ(batch[i][2], std::to_string(i + 1));
            if (i > 0) {
                // Equal scores are allowed; only a line scored higher than the one before it
                // breaks the order.
                EXPECT_LE(score_value(batch[i]), score_value(batch[i - 1])) << "line " << i + 1;
            }
        }
        const auto pv = std::find(batch[0].begin(), batch[0].end(), "pv");
        ASSERT_TRUE(pv + 1 < batch[0].end());
        EXPECT_EQ(bestmove_of(line), pv[1]);
        // Empty the batch so that a following search without lines of its own fails the check
        // above instead of being judged by these.
        batch.clear();
    }
    // Guards against a transcript that ends early: the checks inside the loop say nothing about
    // searches that never answered.
    EXPECT_EQ(searches, 16);
}

// Each row is independent and runs in its own engine process. Rows with idle steps depend on real
// time: the pause must suffice for the engine to reach the state that the next command is meant to
// meet.
std::vector<Scenario> protocol_scenarios() {
    return {
        {"go depth 5: iterations 1 to 5, final statistics, bestmove with ponder",
         {send("position startpos"), send("go depth 5"), wait_for("bestmove"), send("quit")},
         [](const Transcript& t) {
             // These are the lines sent when an iteration starts; that the fifth was also
             // completed is checked separately below.
             for (int k = 1; k <= 5; k++) EXPECT_TRUE(has_line(t, "info depth " + std::to_string(k))) << k;
             EXPECT_FALSE(has_line(t, "info depth 6"));
             EXPECT_EQ(last_completed_depth(t), 5);
             EXPECT_EQ(count_prefix(t, "bestmove"), 1);
             // Current-move lines are held back for the first second of a search
             // (CURRENT_MOVE_DELAY in reports.cpp), and a search to depth 5 is expected to be over
             // before that.
             EXPECT_EQ(count_prefix(t, "info currmove"), 0);
             // send_bestmove closes a search with three lines: statistics, table fill and
             // "bestmove". They are therefore the last three of the transcript, at n - 3, n - 2
             // and n - 1.
             const std::size_t n = t.lines.size();
             ASSERT_GE(n, 3u);
             EXPECT_TRUE(line_shaped(t.lines[n - 3], STATISTICS)) << t.lines[n - 3];
             // Word 6 is the nodes per second. In Classic mode, the default, the figure stays 0
             // until a second of search has passed.
             EXPECT_EQ(words(t.lines[n - 3])[6], "0") << t.lines[n - 3];
             EXPECT_TRUE(line_shaped(t.lines[n - 2], {"info", "hashfull", "#"})) << t.lines[n - 2];
             // The ponder move is the second move of the last best line.
             const std::vector<std::string> best = words(t.lines[n - 1]);
             const std::vector<std::string> pv = words(last_with(t, "info score"));
             // Four words mean "bestmove", the move, "ponder" and the reply.
             ASSERT_EQ(best.size(), 4u);
             EXPECT_EQ(best[2], "ponder");
             std::size_t at = 0;
             while (at < pv.size() && pv[at] != "pv") at++;
             // The best line must hold at least two moves behind "pv": the best move at at + 1 and
             // the ponder move at at + 2.
             ASSERT_LT(at + 2, pv.size());
             EXPECT_EQ(best[1], pv[at + 1]);
             EXPECT_EQ(best[3], pv[at + 2]);
             EXPECT_TRUE(move_is_legal_in(START.c_str(), best[1]));
         }},
        {"mate 2 gives a depth limit of 3",
         {send("position startpos"), send("go mate 2"), wait_for("bestmove")},
         [](const Transcript& t) {
             // Mate in two takes White's move, the reply and the mating move: 2 * 2 - 1 = 3 plies.
             EXPECT_EQ(last_completed_depth(t), 3);
             EXPECT_FALSE(has_line(t, "info depth 4"));
         }},
        {"depth beats mate",
         {send("position startpos"), send("go mate 5 depth 2"), wait_for("bestmove")},
         [](const Transcript& t) {
             // A mate in five moves would need 9 plies, so stopping at 2 shows that the explicit
             // depth was used.
             EXPECT_EQ(count_prefix(t, "info depth 2 nodes"), 1);
             EXPECT_EQ(count_prefix(t, "info depth 3"), 0);
         }},
        {"a node limit below the first iteration's count leaves that iteration only",
         {send("position startpos"), send("go nodes 1 depth 3"), wait_for("bestmove"), mark(), send("go nodes -10"),
          wait_for("bestmove")},
         [](const Transcript& t) {
             // One completed iteration for each of the two searches, with a limit of 1 and a limit
             // of -10. Neither is taken as "no limit".
             EXPECT_EQ(count_prefix(t, "info depth 1 nodes"), 2);
             EXPECT_EQ(count_prefix(t, "info depth 2"), 0);
             EXPECT_TRUE(move_is_legal_in(START.c_str(), bestmove_of(last_with(t, "bestmove"))));
         }},
        {"a node limit ends the search just past it",
         {send("position startpos"), send("go nodes 30000"), wait_for("bestmove")},
         [](const Transcript& t) {
             // The statistics line is third from the end. If the transcript were shorter than
             // that, the index would wrap around to a huge value and at() would throw, which ends
             // the test as a failure.
             const std::string statistics = t.lines.at(t.lines.size() - 3);
             ASSERT_TRUE(line_shaped(statistics, STATISTICS)) << statistics;
             const long long nodes = std::stoll(words(statistics)[2]);
             EXPECT_GE(nodes, 30000);
             // With a bound of 1 the search must stop at 30000 or 30001 nodes.
             EXPECT_LE(nodes, 30000 + NODE_OVERSHOOT_BOUND);
             // Several iterations must have been completed, so the limit really took effect in the
             // middle of a longer search and not in the first iteration.
             EXPECT_GE(last_completed_depth(t), 4);
             EXPECT_TRUE(move_is_legal_in(START.c_str(), bestmove_of(last_with(t, "bestmove"))));
         }},
        {"nodes and a time limit: whichever ends first",
         {send("position startpos"), send("go nodes 2000000000 movetime 300"), wait_for("bestmove"), mark(),
          send("go nodes 2000 movetime 100000"), wait_for("bestmove")},
         [](const Transcript& t) {
             EXPECT_EQ(count_prefix(t, "bestmove"), 2);
             std::vector<long long> nodes;
             // Progress lines have the same shape but come only after a second. Both searches are
             // expected to be shorter, so there is exactly one statistics line for each.
             for (const std::string& line : t.lines)
                 if (line_shaped(line, STATISTICS)) nodes.push_back(std::stoll(words(line)[2]));
             ASSERT_EQ(nodes.size(), 2u);
             // Ending below its node limit shows that the first search was stopped by the 300 ms.
             EXPECT_LT(nodes[0], 2000000000LL);
             // The second search must be stopped by its nodes, at 2001 at most, long before its
             // 100 seconds are over.
             EXPECT_LE(nodes[1], 2000 + NODE_OVERSHOOT_BOUND);
         }},
        {"an infinite search ended by its node limit holds the best move until stop",
         {send("position startpos"), send("go infinite nodes 5000"), idle(300), mark(), send("stop"),
          wait_for("bestmove")},
         expect_one_bestmove_after_mark},
        {"depth 0 still completes one iteration",
         {send("position startpos"), send("go depth 0"), wait_for("bestmove")},
         [](const Transcript& t) {
             EXPECT_EQ(last_completed_depth(t), 1);
             // Not even the start line of iteration 2 may appear: the search has to end between
             // the iterations.
             EXPECT_FALSE(has_line(t, "info depth 2"));
         }},
        {"a keyword without its argument is fatal",
         {send("position startpos"), send("go wtime 1000 depth")},
         [](const Transcript& t) {
             // The engine ends abnormally here, so anything but a normal exit with code 0 is
             // accepted.
             EXPECT_FALSE(t.exit_info.exited && t.exit_info.exit_code == 0);
             // The whole text on standard error, without a line feed at its end.
             EXPECT_EQ(t.error_text, "parse_go(): missing argument");
             // The valid "wtime 1000" in front of the incomplete keyword must not start a search.
             EXPECT_EQ(count_prefix(t, "bestmove"), 0);
         }},
        {"movetime 0 searches one iteration",
         {send("position startpos"), send("go movetime 0 wtime 100000 btime 100000"), wait_for("bestmove")},
         [](const Transcript& t) {
             // The move time of 0 decides, although both clocks show 100 seconds.
             EXPECT_EQ(last_completed_depth(t), 1);
             EXPECT_FALSE(has_line(t, "info depth 2"));
         }},
        {"own time 0 or below searches one iteration, for either side",
         {send("position startpos"), send("go wtime 0 btime 100000"), wait_for("bestmove"), mark(),
          send("position startpos moves e2e4"), send("go wtime 100000 btime 0 binc 0"), wait_for("bestmove"),
          send("position startpos"), send("go wtime -50 btime 5000"), wait_for("bestmove"),
          send("position startpos moves e2e4"), send("go wtime 5000 btime -1000 binc 3000"), wait_for("bestmove")},
         [](const Transcript& t) {
             EXPECT_EQ(count_prefix(t, "info depth 2"), 0);
             // One iteration for each of the four searches, two for White and two for Black.
             // Neither the opponent's full clock nor the increment of 3000 ms may lengthen the
             // search of a side whose own time is used up.
             EXPECT_EQ(count_prefix(t, "info depth 1 nodes"), 4);
             EXPECT_EQ(count_prefix(t, "bestmove"), 4);
         }},
        {"only the opponent's clock: no time limit; progress lines after a second",
         {send("position startpos"), send("go btime 1000"), idle(1600), mark(), send("stop"), wait_for("bestmove")},
         [](const Transcript& t) {
             // The pause of 1600 ms is longer than the opponent's 1000 ms. If White had been given
             // Black's clock, the answer would have come before the mark.
             expect_one_bestmove_after_mark(t);
             EXPECT_GE(count_before_mark(t, "info hashfull"), 1);
             int progress_lines = 0;
             for (const std::string& line : t.lines) {
                 // Stop at the mark: the statistics behind it belong to the end of the search and
                 // are not progress lines.
                 if (line == MARK) break;
                 if (line_shaped(line, STATISTICS)) {
                     progress_lines++;
                     // Word 4 is the time: no progress line may come before a full second of
                     // search.
                     EXPECT_GE(std::stoi(words(line)[4]), 1000) << line;
                     // Word 6 is the nodes per second, which must have a value once a second has
                     // passed.
                     EXPECT_GT(std::stoll(words(line)[6]), 0) << line;
                 }
             }
             EXPECT_GE(progress_lines, 1);
         }},
        {"a bare go searches without limits until stop; with one legal move it answers at once",
         {send(std::string("position fen ") + SINGLE_MOVE_FEN), send("go"), wait_for("bestmove"), mark(),
          send("position startpos"), send("go"), idle(300), send("stop"), wait_for("bestmove")},
         [](const Transcript& t) {
             // This answer comes without a "stop", although the "go" had no limit, because there
             // is nothing to choose from.
             EXPECT_EQ(count_before_mark(t, "bestmove a1b1"), 1);
             EXPECT_EQ(count_prefix(t, "bestmove", true), 1);
             // Shows that the second search was really running for the 300 ms and had not ended in
             // its first iterations.
             EXPECT_GE(count_prefix(t, "info depth 5 nodes", true), 1);
             EXPECT_TRUE(move_is_legal_in(START.c_str(), bestmove_of(last_with(t, "bestmove"))));
         }},
        {"searchmoves: every line starts with a listed move, repeats and all",
         {send("position startpos"), send("go depth 4 searchmoves a2a3"), wait_for("bestmove"), mark(),
          send("go searchmoves h2h3 a2a3 h2h3 depth 4"), wait_for("bestmove")},
         [](const Transcript& t) {
             // Turns true at the mark and selects which list of moves applies: only a2a3 before
             // it, a2a3 or h2h3 after it.
             bool after = false;
             for (const std::string& line : t.lines) {
                 if (line == MARK) after = true;
                 if (!starts_with(line, "info score") && !starts_with(line, "bestmove")) continue;
                 const std::vector<std::string> w = words(line);
                 // For a "bestmove" line the word "bestmove" itself is looked up, so in both kinds
                 // of line the move to check is the word right behind the one found.
                 const auto pv = std::find(w.begin(), w.end(), starts_with(line, "bestmove") ? "bestmove" : "pv");
                 ASSERT_TRUE(pv != w.end() && pv + 1 != w.end()) << line;
                 if (after)
                     EXPECT_TRUE(pv[1] == "a2a3" || pv[1] == "h2h3") << line;
                 else
                     EXPECT_EQ(pv[1], "a2a3") << line;
             }
             // Both searches must complete depth 4; the move listed twice must not disturb the
             // second one.
             EXPECT_EQ(count_prefix(t, "info depth 4 nodes"), 2);
         }},
        {"infinite holds the best move until stop",
         {send("position startpos"), send("go infinite"), idle(300), mark(), send("stop"), wait_for("bestmove"),
          idle(200)},
         expect_one_bestmove_after_mark},
        {"infinite with one legal move ends by itself and waits for stop",
         {send(std::string("position fen ") + SINGLE_MOVE_FEN), send("go infinite"), idle(300), mark(), send("stop"),
          wait_for("bestmove"), idle(200)},
         [](const Transcript& t) {
             expect_one_bestmove_after_mark(t);
             // The search ended by itself after one iteration, before the mark; only its answer
             // was held back.
             EXPECT_EQ(count_before_mark(t, "info depth 1 nodes"), 1);
             EXPECT_EQ(count_prefix(t, "info depth 2"), 0);
             EXPECT_EQ(bestmove_of(last_with(t, "bestmove")), "a1b1");
         }},
        {"ponder with one legal move waits for ponderhit",
         {send(std::string("position fen ") + SINGLE_MOVE_FEN), send("go ponder wtime 5000 btime 5000"), idle(300),
          mark(), send("ponderhit"), wait_for("bestmove"), idle(200)},
         expect_one_bestmove_after_mark},
        {"ponderhit switches the go line's time limit on",
         {send("position startpos"), send("go ponder wtime 3000 btime 3000"), idle(400), mark(), send("ponderhit"),
          wait_for("bestmove"), idle(200)},
         expect_one_bestmove_after_mark},
        {"stop while idle is silent",
         {send("stop"), send("ponderhit"), idle(300), send("isready"), wait_for("readyok"), send("position startpos"),
          send("go depth 2"), wait_for("bestmove")},
         [](const Transcript& t) {
             ASSERT_GE(t.lines.size(), 2u);
             // Transcript lines carry no line feed, while the expected startup text ends with one.
             // As "readyok" must follow directly, neither "stop" nor "ponderhit" may have printed
             // anything.
             EXPECT_EQ(t.lines[0] + "\n", ENGINE_STARTUP_LINE);
             EXPECT_EQ(t.lines[1], "readyok");
             EXPECT_EQ(last_completed_depth(t), 2);
         }},
        {"isready during a search is answered at once",
         {send("position startpos"), send("go infinite"), idle(100), send("isready"), wait_for("readyok"), mark(),
          send("stop"), wait_for("bestmove")},
         [](const Transcript& t) {
             // The reply came while the search was still running, since its "bestmove" arrives
             // only after the mark.
             EXPECT_EQ(count_before_mark(t, "readyok"), 1);
             expect_one_bestmove_after_mark(t);
         }},
        {"quit during a search stops it, sends its best move, then exits with the input still open",
         {send("position startpos"), send("go infinite"), idle(200), send("quit"), wait_exit()},
         [](const Transcript& t) {
             EXPECT_TRUE(t.exit_info.exited);
             EXPECT_EQ(t.exit_info.exit_code, 0);
             EXPECT_EQ(count_prefix(t, "bestmove"), 1);
             // The interrupted search must still name a usable move.
             EXPECT_TRUE(move_is_legal_in(START.c_str(), bestmove_of(last_with(t, "bestmove"))));
         }},
        {"end of input during a search counts as quit",
         {send("position startpos"), send("go depth 40"), idle(200), close_input()},
         [](const Transcript& t) {
             EXPECT_TRUE(t.exit_info.exited);
             EXPECT_EQ(t.exit_info.exit_code, 0);
             // A search to depth 40 is expected to be unfinished after 200 ms, so this answer is
             // the one given when the input ends.
             EXPECT_EQ(count_prefix(t, "bestmove"), 1);
         }},
        {"quit after a held search that has ended sends the held best move",
         {send(std::string("position fen ") + SINGLE_MOVE_FEN), send("go infinite"), idle(200), mark(), send("quit"),
          wait_exit()},
         [](const Transcript& t) {
             // The search was already over before the mark, and "quit" must release its answer
             // instead of dropping it.
             expect_one_bestmove_after_mark(t);
             EXPECT_EQ(bestmove_of(last_with(t, "bestmove")), "a1b1");
         }},
        {"a script read at once: go, then quit, is answered before the end",
         {send("position startpos\ngo depth 9\nquit"), wait_exit()},
         [](const Transcript& t) {
             // The "quit" is already in the input when the search starts, and the answer must
             // still be sent before the exit.
             EXPECT_EQ(count_prefix(t, "bestmove"), 1);
             EXPECT_TRUE(move_is_legal_in(START.c_str(), bestmove_of(last_with(t, "bestmove"))));
         }},
        {"every go of a script is answered in order; the lines behind a waiting go run after it",
         {send("position startpos\ngo depth 5\nposition startpos moves e2e4\ngo depth 5\nisready\n"
               "position startpos moves d2d4\ngo depth 4"),
          wait_for("bestmove"), wait_for("bestmove"), wait_for("bestmove"), send("quit"), wait_exit()},
         [](const Transcript& t) {
             // Positions in the transcript, so that the order of events can be compared and not
             // just their number.
             std::vector<std::size_t> best_at, depth5_at, depth4_at;
             std::size_t ready_at = 0;
             for (std::size_t i = 0; i < t.lines.size(); i++) {
                 if (starts_with(t.lines[i], "bestmove")) best_at.push_back(i);
                 if (starts_with(t.lines[i], "info depth 5 nodes")) depth5_at.push_back(i);
                 if (starts_with(t.lines[i], "info depth 4 nodes")) depth4_at.push_back(i);
                 if (t.lines[i] == "readyok") ready_at = i;
             }
             ASSERT_EQ(best_at.size(), 3u);
             // Each search ran to its depth: the "go" behind it did not cut it.
             ASSERT_EQ(depth5_at.size(), 2u);
             // All three searches pass through depth 4, the first two on their way to depth 5. The
             // last entry, index 2, therefore belongs to the third search.
             ASSERT_EQ(depth4_at.size(), 3u);
             EXPECT_LT(depth5_at[0], best_at[0]);
             EXPECT_LT(best_at[0], depth5_at[1]);
             EXPECT_LT(depth5_at[1], best_at[1]);
             // The third search may complete its depth only after the second answer, so the
             // searches did not overlap.
             EXPECT_LT(best_at[1], depth4_at[2]);
             // Index 0 holds the engine's startup line, so a value of 0 means that "readyok" was
             // not seen.
             EXPECT_GT(ready_at, 0u);
             // "readyok" has no fixed place between the first two answers; it must only come
             // before the last one.
             EXPECT_LT(ready_at, best_at[2]);
             // Each answer is a move of its own position: White, Black, Black.
             EXPECT_TRUE(move_is_legal_in(START.c_str(), bestmove_of(t.lines[best_at[0]])));
             EXPECT_TRUE(move_is_legal_in(AFTER_E4.c_str(), bestmove_of(t.lines[best_at[1]])));
             EXPECT_TRUE(move_is_legal_in(AFTER_D4.c_str(), bestmove_of(t.lines[best_at[2]])));
         }},
        {"a script read at once: isready is answered at once; quit stops the running search and the waiting gos "
         "search one iteration each, in their own positions",
         {send("position startpos\ngo depth 40\nposition startpos moves e2e4\ngo depth 5\nisready\n"
               "position startpos moves d2d4\ngo depth 4\nquit"),
          wait_exit()},
         [](const Transcript& t) {
             std::vector<std::string> moves;
             for (const std::string& line : t.lines)
                 if (starts_with(line, "bestmove")) moves.push_back(bestmove_of(line));
             ASSERT_EQ(moves.size(), 3u);
             EXPECT_TRUE(t.exit_info.exited && t.exit_info.exit_code == 0);
             EXPECT_TRUE(move_is_legal_in(START.c_str(), moves[0]));
             EXPECT_TRUE(move_is_legal_in(AFTER_E4.c_str(), moves[1])) << moves[1];
             EXPECT_TRUE(move_is_legal_in(AFTER_D4.c_str(), moves[2])) << moves[2];
             // Holds just the lines behind the first answer, so that count_prefix can be used on
             // the part of the output that belongs to the two waiting searches.
             Transcript after_first;
             bool seen = false;
             for (const std::string& line : t.lines) {
                 if (line == "readyok") {
                     EXPECT_FALSE(seen) << "readyok after the first bestmove";
                 }
                 if (seen) after_first.lines.push_back(line);
                 // Set after the line has been stored, so the first "bestmove" itself stays out of
                 // after_first and everything behind it goes in.
                 seen = seen || starts_with(line, "bestmove");
             }
             // One completed iteration for each of the two waiting searches. Their limits of 5 and
             // 4 no longer count once "quit" has been read.
             EXPECT_EQ(count_prefix(after_first, "info depth 1 nodes"), 2);
             EXPECT_EQ(count_prefix(after_first, "info depth 2"), 0);
         }},
        {"while a go waits: isready at once; stop ends the running search, then the waiting go runs and the "
         "lines behind it after it",
         {send("position startpos"), send("go depth 40"), idle(100), send("go depth 3"),
          send("position startpos moves e2e4"), send("go depth 2"), send("isready"), wait_for("readyok"), mark(),
          send("stop"), wait_for("bestmove"), wait_for("bestmove"), wait_for("bestmove")},
         [](const Transcript& t) {
             EXPECT_EQ(count_before_mark(t, "bestmove"), 0);
             std::vector<std::string> moves;
             for (const std::string& line : t.lines)
                 if (starts_with(line, "bestmove")) moves.push_back(bestmove_of(line));
             ASSERT_EQ(moves.size(), 3u);
             // The waiting "go depth 3" searches the position it was sent in.
             EXPECT_TRUE(move_is_legal_in(START.c_str(), moves[0]));
             // The new position was sent behind this "go" and must not be applied before it: the
             // answer has to be a White move from the initial position.
             EXPECT_TRUE(move_is_legal_in(START.c_str(), moves[1]));
             EXPECT_TRUE(move_is_legal_in(AFTER_E4.c_str(), moves[2])) << moves[2];
             // After the mark only the waiting "go depth 3" can complete this depth: the first
             // search passed it long before, and the last one ends at depth 2.
             EXPECT_EQ(count_prefix(t, "info depth 3 nodes", true), 1);
         }},
        {"quit while gos wait, the input left open: each go answered, the waiting ones after one iteration",
         {send("position startpos"), send("go depth 40"), idle(100), send("go depth 9"), send("go depth 9"),
          send("isready"), wait_for("readyok"), mark(), send("quit"), wait_exit()},
         [](const Transcript& t) {
             EXPECT_TRUE(t.exit_info.exited && t.exit_info.exit_code == 0);
             EXPECT_EQ(count_before_mark(t, "bestmove"), 0);
             EXPECT_EQ(count_prefix(t, "bestmove", true), 3);
             // The two waiting searches. The running one completed its first iteration before the
             // mark.
             EXPECT_EQ(count_prefix(t, "info depth 1 nodes", true), 2);
         }},
        {"sixteen queens: quit while a go waits still ends at once, the waiting go cut in its first iteration",
         {send(std::string("position fen ") + QUEENS_FEN + "\ngo depth 1\ngo depth 1\nquit"), wait_exit()},
         [](const Transcript& t) {
             // A first iteration here lasts far longer than the wait for the exit, so a normal end
             // shows that "quit" is noticed inside an iteration.
             EXPECT_TRUE(t.exit_info.exited && t.exit_info.exit_code == 0);
             EXPECT_EQ(count_prefix(t, "bestmove"), 2);
             for (const std::string& line : t.lines)
                 if (starts_with(line, "bestmove")) {
                     // No iteration was completed, yet the answer must be a legal move.
                     EXPECT_TRUE(move_is_legal_in(QUEENS_FEN, bestmove_of(line))) << line;
                 }
         }},
        {"ponderhit while a go waits acts on the running search; stop then ends it",
         {send("position startpos"), send("go ponder wtime 100000 btime 100000"), idle(100), send("ponderhit"),
          send("go depth 2"), send("ponderhit"), idle(100), mark(), send("stop"), wait_for("bestmove"),
          wait_for("bestmove")},
         [](const Transcript& t) {
             // "ponderhit" puts the search on a clock of 100 seconds, so it must still be running
             // when the mark is set, also after the second "ponderhit".
             EXPECT_EQ(count_before_mark(t, "bestmove"), 0);
             EXPECT_EQ(count_prefix(t, "bestmove", true), 2);
             // Only the waiting "go depth 2" completes this depth after the mark; the pondering
             // search had done so before it.
             EXPECT_EQ(count_prefix(t, "info depth 2 nodes", true), 1);
         }},
        {"negative movetime, depth and mate are spent: one iteration each",
         {send("position startpos"), send("go movetime -47"), wait_for("bestmove"), send("go depth -2"),
          wait_for("bestmove"), send("go mate -2"), wait_for("bestmove"), send("go depth -1 wtime 100000"),
          wait_for("bestmove")},
         [](const Transcript& t) {
             EXPECT_EQ(count_prefix(t, "bestmove"), 4);
             // The last of the four searches also has 100 seconds on its clock, which must not
             // lift the limit set by the negative depth.
             EXPECT_EQ(count_prefix(t, "info depth 1 nodes"), 4);
             EXPECT_EQ(count_prefix(t, "info depth 2"), 0);
         }},
        {"commands with white space around them: stop, position, go and quit",
         {send("position startpos"), send("go infinite"), idle(100), mark(), send("stop \t"), wait_for("bestmove"),
          send(" position startpos moves e2e4"), send("\tgo depth 1 \r"), wait_for("bestmove"), send("go infinite"),
          idle(100), send(" quit"), wait_exit()},
         [](const Transcript& t) {
             EXPECT_EQ(count_before_mark(t, "bestmove"), 0);
             std::vector<std::string> moves;
             for (const std::string& line : t.lines)
                 if (starts_with(line, "bestmove")) moves.push_back(bestmove_of(line));
             // The answers to the search ended by "stop \t", to the "go depth 1" with white space
             // around it, and to the search ended by " quit". Any of these lines being ignored
             // changes the count or runs into a timeout.
             ASSERT_EQ(moves.size(), 3u);
             EXPECT_TRUE(move_is_legal_in(START.c_str(), moves[0]));
             // A Black move shows that the position line with the leading space was carried out.
             EXPECT_TRUE(move_is_legal_in(AFTER_E4.c_str(), moves[1])) << moves[1];
             EXPECT_TRUE(move_is_legal_in(AFTER_E4.c_str(), moves[2])) << moves[2];
             EXPECT_TRUE(t.exit_info.exited && t.exit_info.exit_code == 0);
         }},
        {"Modern with MultiPV 6 and a node limit: the lines of a cut iteration come best first, bestmove is line 1's",
         multipv_cut_script(), expect_cut_lines_best_first},
        {"the first iteration answers isready, stop and quit among sixteen queens",
         {send(std::string("position fen ") + QUEENS_FEN), send("go infinite"), idle(100), send("isready"),
          wait_for("readyok"), mark(), send("stop"), wait_for("bestmove"), send("go infinite"), idle(100), send("quit"),
          wait_exit()},
         [](const Transcript& t) {
             EXPECT_EQ(count_before_mark(t, "bestmove"), 0);
             // One answer for the search that was stopped and one for the search that "quit"
             // ended.
             EXPECT_EQ(count_prefix(t, "bestmove", true), 2);
             EXPECT_EQ(count_prefix(t, "info depth 1 nodes"), 0);  // still in the first iteration
             for (const std::string& line : t.lines) {
                 if (starts_with(line, "bestmove")) {
                     EXPECT_TRUE(move_is_legal_in(QUEENS_FEN, bestmove_of(line))) << line;
                 }
             }
         }},
        {"a time limit cuts the first iteration only past the move time or near the end of the clock",
         {send(std::string("position fen ") + QUEENS_FEN), send("go movetime 200"), wait_for("bestmove"),
          send("go wtime 300 btime 300"), wait_for("bestmove")},
         [](const Transcript& t) {
             // Both limits, 200 ms for the move and 300 ms on the clock, must take effect inside
             // the first iteration, so it is never reported as done.
             EXPECT_EQ(count_prefix(t, "info depth 1 nodes"), 0);
             EXPECT_EQ(count_prefix(t, "bestmove"), 2);
             for (const std::string& line : t.lines) {
                 if (starts_with(line, "bestmove")) {
                     EXPECT_TRUE(move_is_legal_in(QUEENS_FEN, bestmove_of(line))) << line;
                 }
             }
         }},
        {"words split at any white space; an upper-case promotion letter is a move",
         {send("position\tstartpos\tmoves\te2e4 \t e7e5"), send("go\tdepth\t2"), wait_for("bestmove"), mark(),
          send("position fen 8/P7/8/8/8/8/8/k6K w - - 0 1 moves a7a8Q"), send("go depth 1"), wait_for("bestmove")},
         [](const Transcript& t) {
             // The tabs must separate "depth" from its argument; otherwise the limit of 2 would
             // not be seen.
             EXPECT_EQ(count_before_mark(t, "info depth 2 nodes"), 1);
             EXPECT_EQ(count_before_mark(t, "info depth 3"), 0);
             std::vector<std::string> moves;
             for (const std::string& line : t.lines)
                 if (starts_with(line, "bestmove")) moves.push_back(bestmove_of(line));
             ASSERT_EQ(moves.size(), 2u);
             // The position after both moves. White is to move again, so a position line that lost
             // e7e5 would give a Black move and fail here.
             EXPECT_TRUE(move_is_legal_in("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2", moves[0]));
             // After the promotion the queen on a8 checks the king on a1, and Black must answer.
             // If a7a8Q were not accepted as a move, White would still be to move.
             EXPECT_TRUE(move_is_legal_in("Q7/8/8/8/8/8/8/k6K b - - 0 1", moves[1])) << moves[1];
         }},
        {"a position line of exactly the ceiling is one command",
         {send("position startpos moves" + std::string(16 * 1024 * 1024 - 28, ' ') + " e2e4"), send("go depth 1"),
          wait_for("bestmove")},
         [](const Transcript& t) {
             // The command has 23 characters, 16777216 - 28 spaces and the 5 characters of "
             // e2e4", which makes 16 * 1024 * 1024 exactly. A line of this length must not cause
             // an "info string" message.
             EXPECT_EQ(count_prefix(t, "info string"), 0);
             // The move stands at the very end of the line, so a Black answer shows that no part
             // was cut off.
             EXPECT_TRUE(move_is_legal_in("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
                                          bestmove_of(last_with(t, "bestmove"))));
         }},
        {"mated and stalemated roots answer the null move 0000",
         {send(std::string("position fen ") + MATED_FEN), send("go depth 3"), wait_for("bestmove"), mark(),
          send(std::string("position fen ") + STALEMATE_FEN), send("go depth 3"), wait_for("bestmove")},
         [](const Transcript& t) {
             EXPECT_EQ(count_prefix(t, "bestmove 0000"), 2);
             EXPECT_EQ(count_prefix(t, "bestmove"), 2);
             // Without a legal move there is no best line to report.
             EXPECT_EQ(count_prefix(t, "info score"), 0);
         }},
        {"mate scores in moves; a one-move line has no ponder move",
         {send("position fen r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1"), send("go depth 4"),
          wait_for("bestmove"), mark(), send("position fen k7/8/1K6/8/8/8/8/7R b - - 0 1"), send("go depth 3"),
          wait_for("bestmove"), send("position fen 1k6/ppp5/8/8/8/8/5PPP/3R2K1 w - - 0 1"), send("go depth 3"),
          wait_for("bestmove")},
         [](const Transcript& t) {
             std::vector<std::string> best_lines;
             for (const std::string& line : t.lines)
                 if (starts_with(line, "bestmove")) best_lines.push_back(line);
             ASSERT_EQ(best_lines.size(), 3u);
             EXPECT_EQ(bestmove_of(best_lines[0]), "d5f6");
             // The only legal move: the king on b6 covers a7 and b7.
             EXPECT_EQ(bestmove_of(best_lines[1]), "a8b8");
             // The whole line is compared: after the mating move there is no reply, so no ponder
             // move may follow.
             EXPECT_EQ(best_lines[2], "bestmove d1d8");
             // Mates are given in moves, not plies. By mate_distance in reports.cpp a value three
             // below SCORE_MATE gives (3 + 1) / 2 = 2. The space at the end of the prefix keeps
             // depth 4 apart from 40.
             EXPECT_GE(count_prefix(t, "info score mate 2 depth 4 "), 1);
             // Negative for the side being mated: a value two above -SCORE_MATE gives -(2 / 2) =
             // -1.
             EXPECT_GE(count_prefix(t, "info score mate -1 depth 1 "), 1);
             EXPECT_GE(count_prefix(t, "info score mate 1 depth 3 "), 1);
         }},
        {"narrow aspiration windows report bounds",
         {send("setoption name Aspiration Search value true"), send("setoption name Aspiration Window value 1"),
          send("position startpos"), send("go depth 6"), wait_for("bestmove")},
         [](const Transcript& t) {
             int bounded = 0;
             for (const std::string& line : t.lines) {
                 const std::vector<std::string> w = words(line);
                 // In "info score cp N upperbound depth ..." the bound is word 4. An exact score
                 // has "depth" in that place.
                 if (starts_with(line, "info score ") && w.size() > 4 && (w[4] == "upperbound" || w[4] == "lowerbound"))
                     bounded++;
             }
             EXPECT_GE(bounded, 1);
             // Results outside the window must not cost the search its depth.
             EXPECT_EQ(last_completed_depth(t), 6);
         }},
        {"a partial line does not hold up the search; it runs once its line feed comes",
         {send("position startpos"), send("go movetime 300"), idle(50), send_raw("isr"), wait_for("bestmove"), mark(),
          send_raw("eady\n"), wait_for("readyok")},
         [](const Transcript& t) {
             EXPECT_EQ(count_before_mark(t, "bestmove"), 1);
             // The three letters sent during the search are not a command yet and must not be
             // answered.
             EXPECT_EQ(count_before_mark(t, "readyok"), 0);
             EXPECT_EQ(count_prefix(t, "readyok", true), 1);
         }},
        {"go and position during a search do not disturb it; position applies afterwards",
         {send("position startpos"), send("go infinite"), idle(100), send("go depth 1"),
          send("position fen 7k/8/8/8/8/8/8/K7 w - - 0 1"), idle(200), mark(), send("stop"), wait_for("bestmove"),
          send("go depth 1"), wait_for("bestmove")},
         [](const Transcript& t) {
             EXPECT_EQ(count_before_mark(t, "bestmove"), 0);
             std::vector<std::string> moves;
             for (const std::string& line : t.lines)
                 if (starts_with(line, "bestmove")) moves.push_back(bestmove_of(line));
             ASSERT_EQ(moves.size(), 2u);
             EXPECT_TRUE(move_is_legal_in(START.c_str(), moves[0])) << moves[0];
             EXPECT_TRUE(move_is_legal_in("7k/8/8/8/8/8/8/K7 w - - 0 1", moves[1])) << moves[1];
         }},
    };
}

// Runs the whole table. An ASSERT that fails inside a check leaves only that check, so the
// remaining scenarios still run.
TEST(SearchProtocol, Scenarios) {
    std::vector<Scenario> table = protocol_scenarios();
    for (Scenario& s : scripts_behind_an_endless_go()) table.push_back(std::move(s));
    for (const Scenario& s : table) {
        SCOPED_TRACE(s.name);
        const Transcript t = run_script(s.actions);
        // Does not end the loop: the check still runs on what was received, which often shows
        // where the session got stuck.
        EXPECT_TRUE(t.timeouts.empty()) << "timed out waiting for " << (t.timeouts.empty() ? "" : t.timeouts[0]);
        EXPECT_FALSE(t.exit_info.timed_out);
        s.check(t);
    }
}

// Adds up the node counts of all completed iterations over all searches of the transcript. The sum
// serves as a fingerprint for comparing two runs, not as the size of one search.
long long total_nodes(const Transcript& t) {
    long long total = 0;
    for (const std::string& line : t.lines)
        if (line_shaped(line, ITERATION_DONE)) total += std::stoll(words(line)[4]);
    return total;
}

// The three positions are searched one after another in the same process, so whatever a search
// leaves behind for the next one has to be reproducible too.
TEST(SearchProtocol, SameNodesAndMovesInFreshProcessesForEveryOption) {
    const char* positions[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 1",
    };
    struct Config {
        const char* name;
        std::vector<std::pair<std::string, std::string>> options;
    };
    // The defaults must remain the first entry: the comparison at the end measures every other
    // configuration against totals[0].
    const std::vector<Config> configs = {
        {"defaults", {}},
        {"aspiration", {{"Aspiration Search", "true"}}},
        {"null move always", {{"NullMove", "Always"}}},
        {"null move never", {{"NullMove", "Never"}}},
        {"checks after null move", {{"Checks in Quiescence", "After NullMove"}}},
        {"checks never", {{"Checks in Quiescence", "Never"}}},
        {"extensions and reduction",
         {{"PawnPush Extension", "true"},
          {"SingleReply Extension", "true"},
          {"NullMove Reduction", "2"},
          {"Complete PV", "false"}}},
        {"modern", {{"Playing Mode", "Modern"}}},
    };
    std::vector<long long> totals;
    for (const Config& c : configs) {
        SCOPED_TRACE(c.name);
        std::vector<Action> script;
        for (const auto& [name, value] : c.options)
            script.push_back(send("setoption name " + name + " value " + value));
        for (const char* fen : positions) {
            script.push_back(send(std::string("position fen ") + fen));
            script.push_back(send("go depth " + std::to_string(DETERMINISM_DEPTH)));
            script.push_back(wait_for("bestmove"));
        }
        script.push_back(send("quit"));
        // The same script in two separate processes, so a result that depends on memory addresses
        // or other leftovers of one process can show up as a difference.
        const Transcript first = run_script(script);
        const Transcript second = run_script(script);
        ASSERT_TRUE(first.timeouts.empty() && second.timeouts.empty());
        // Compared through reproducible_lines because the raw lines contain times.
        EXPECT_EQ(reproducible_lines(first.lines), reproducible_lines(second.lines));
        EXPECT_EQ(count_prefix(first, "bestmove"), 3);
        totals.push_back(total_nodes(first));
    }
    // Each option changes the tree, so each is really read.
    for (std::size_t i = 1; i < totals.size(); i++) EXPECT_NE(totals[i], totals[0]) << configs[i].name;
}

// None of the listed texts is a move here: e1 and e2 are empty, the pawn on d6 blocks the queen's
// way from d4 to d8, a1a1 goes nowhere and zzzz names no squares. The "depth 5" behind the list
// must still be read.
TEST(SearchProtocol, SearchmovesWithoutALegalMoveIsTheFullSearch) {
    const std::string position = "position fen r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 1";
    const Transcript full = run_script({send(position), send("go depth 5"), wait_for("bestmove")});
    const Transcript none_legal =
        run_script({send(position), send("go searchmoves e1g1 zzzz d4d8 a1a1 e2e4q depth 5"), wait_for("bestmove")});
    ASSERT_TRUE(full.timeouts.empty() && none_legal.timeouts.empty());
    EXPECT_EQ(reproducible_lines(none_legal.lines), reproducible_lines(full.lines));
}

// MultiPV: 1 is the default transcript; with 3, each iteration ends with its
// three lines, "multipv" right after "info", and the best move and ponder
// move come from line 1. A held search stopped midway answers once.
TEST(SearchProtocol, MultiPvLinesAndTheDefaultTranscript) {
    const std::string position = "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    const std::string go = "go depth " + std::to_string(DETERMINISM_DEPTH);
    const Transcript plain = run_script({send(position), send(go), wait_for("bestmove")});
    const Transcript one =
        run_script({send("setoption name MultiPV value 1"), send(position), send(go), wait_for("bestmove")});
    ASSERT_TRUE(plain.timeouts.empty() && one.timeouts.empty());
    EXPECT_EQ(reproducible_lines(one.lines), reproducible_lines(plain.lines));
    // With a single line the word "multipv" is left out altogether.
    EXPECT_EQ(count_prefix(one, "info multipv"), 0);

    // The first search runs to a fixed depth and is checked line by line. The one after the mark
    // is interrupted, so only its answer is checked.
    const Transcript three =
        run_script({send("setoption name MultiPV value 3"), send(position), send(go), wait_for("bestmove"), mark(),
                    send("go infinite"), idle(400), send("stop"), wait_for("bestmove")});
    ASSERT_TRUE(three.timeouts.empty());
    EXPECT_EQ(count_prefix(three, "info score"), 0);
    // Before each "info depth D nodes" line: lines 1, 2, 3 of depth D.
    std::vector<std::string> last_batch;
    // Stop at the mark: the interrupted search may end with an incomplete group of lines.
    for (std::size_t i = 0; i < three.lines.size() && three.lines[i] != MARK; i++) {
        if (!line_shaped(three.lines[i], ITERATION_DONE)) continue;
        const std::string depth = words(three.lines[i])[2];
        // Keeps the index below from going in front of the first line.
        ASSERT_GE(i, 3u);
        // Start again for each completed iteration, so that the lines of the deepest one are left
        // after the loop.
        last_batch.clear();
        for (int k = 1; k <= 3; k++) {
            const std::vector<std::string> w = words(three.lines[i - 4 + k]);
            ASSERT_GE(w.size(), 10u) << three.lines[i - 4 + k];
            EXPECT_EQ(w[1], "multipv");
            EXPECT_EQ(w[2], std::to_string(k));
            EXPECT_EQ(w[3], "score");
            // Looked up by name because its place varies: a bound between the score and "depth"
            // moves it by one word.
            const auto depth_word = std::find(w.begin(), w.end(), "depth");
            ASSERT_TRUE(depth_word + 1 < w.end());
            EXPECT_EQ(depth_word[1], depth);
            last_batch.push_back(three.lines[i - 4 + k]);
        }
    }
    // Also fails if no iteration was completed, in which case the loop never filled the batch.
    ASSERT_EQ(last_batch.size(), 3u);
    const std::vector<std::string> first = words(last_batch[0]);
    const auto pv = std::find(first.begin(), first.end(), "pv");
    ASSERT_TRUE(pv + 2 < first.end());
    // The first "bestmove" of the transcript belongs to the fixed-depth search, the one that
    // last_batch comes from.
    std::string bestmove;
    for (const std::string& line : three.lines)
        if (starts_with(line, "bestmove")) {
            bestmove = line;
            break;
        }
    EXPECT_EQ(bestmove, "bestmove " + pv[1] + " ponder " + pv[2]);
    EXPECT_EQ(count_prefix(three, "bestmove", true), 1);
    // No new position was sent after the mark, so the answer of the interrupted search is judged
    // in the same position.
    EXPECT_TRUE(move_is_legal_in("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                                 bestmove_of(last_with(three, "bestmove"))));
}

// The reproducible lines and the table's fill at the end of the search. Only
// the last fill counts: the progress lines, one a second, carry one too, and
// how many there are depends on the machine's speed.
std::vector<std::string> lines_with_hashfull(const Transcript& t) {
    // The reproducible lines come first and the fill last, so two results can be compared as plain
    // lists.
    std::vector<std::string> kept = reproducible_lines(t.lines);
    const std::string last = last_with(t, "info hashfull");
    if (!last.empty()) kept.push_back(last);
    return kept;
}

// The lines from the mark on.
Transcript after_mark(const Transcript& t) {
    Transcript after;
    // The mark itself is the first line of the result. If there is no mark, the result is empty.
    after.lines.assign(std::find(t.lines.begin(), t.lines.end(), MARK), t.lines.end());
    return after;
}

// "Clear Hash" leaves the engine as it started: the next search is the one a
// fresh process makes, whether it was pressed while idle (with or without a
// value) or during a search (then it applies when the next "go" starts).
TEST(SearchProtocol, ClearHashGivesTheSearchOfAFreshProcess) {
    const std::string warm_up = "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    const std::string position = "position fen r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 1";
    const std::string go = "go depth " + std::to_string(DETERMINISM_DEPTH);
    // The reference: the same position and depth in a process that has searched nothing before.
    const Transcript fresh = run_script({send(position), send(go), wait_for("bestmove")});
    ASSERT_TRUE(fresh.timeouts.empty());
    const std::vector<std::string> expected = lines_with_hashfull(fresh);

    // Without the clear, the warm tables change the search: the test can tell.
    const Transcript warm = run_script(
        {send(position), send(go), wait_for("bestmove"), mark(), send(position), send(go), wait_for("bestmove")});
    // If this fails, the checks below prove nothing, because an engine that ignored "Clear Hash"
    // would pass them as well.
    EXPECT_NE(lines_with_hashfull(after_mark(warm)), expected);

    // Three ways to clear: idle and without a value, idle in lower case with a value, and during a
    // running search. The mark separates the search to be compared from the ones that fill the
    // tables.
    const std::vector<std::vector<Action>> cleared = {
        {send(warm_up), send(go), wait_for("bestmove"), send(position), send(go), wait_for("bestmove"),
         send("setoption name Clear Hash"), mark(), send(position), send(go), wait_for("bestmove")},
        {send(position), send(go), wait_for("bestmove"), send("setoption name clear hash value true"), mark(), send(go),
         wait_for("bestmove")},
        {send(warm_up), send("go infinite"), idle(300), send("setoption name Clear Hash"), send("stop"),
         wait_for("bestmove"), mark(), send(position), send(go), wait_for("bestmove")},
    };
    for (const std::vector<Action>& script : cleared) {
        const Transcript t = run_script(script);
        ASSERT_TRUE(t.timeouts.empty());
        EXPECT_EQ(lines_with_hashfull(after_mark(t)), expected);
    }
}

// Emptying a 1024 MB table costs the move no time outside its clock: after
// a "Clear Hash" pressed during a search (the clearing is then the next
// move's, on its clock) and after one pressed while idle (then it is quick),
// "go wtime 300 btime 300" answers within those 300 ms, as the GUI counts
// them from the "go" it sent.
TEST(SearchProtocol, ClearingALargeTableKeepsTheNextMoveWithinItsClock) {
    using Clock = std::chrono::steady_clock;
    EngineProcess engine;
    ASSERT_TRUE(engine_start(engine));
    engine_send_line(engine, "setoption name Hash value 1024");
    engine_send_line(engine, "position startpos");
    engine_send_line(engine, "go infinite");
    // Time for the search to write to the large table before it is cleared.
    engine_idle(engine, 300);
    // Sent while the search is running, so the clearing is still to be done when the next "go"
    // arrives.
    engine_send_line(engine, "setoption name Clear Hash");
    engine_send_line(engine, "stop");
    ASSERT_TRUE(engine_read_until(engine, "bestmove", SEARCH_TIMEOUT_MS));
    // The first round presses nothing, because the clearing asked for during the search above is
    // still pending. The second round presses while idle, directly in front of its "go".
    for (const char* press : {"", "setoption name Clear Hash\n"}) {
        SCOPED_TRACE(press);
        engine_send_line(engine, "position startpos moves e2e4");
        std::vector<std::string> lines;
        // Taken before the send, so the clearing and the way through the pipes count against the
        // 300 ms as well.
        const Clock::time_point sent = Clock::now();
        // Both commands go out in one piece; otherwise the clearing could be finished before the
        // measured "go" is sent.
        engine_send(engine, std::string(press) + "go wtime 300 btime 300\n");
        ASSERT_TRUE(engine_read_until(engine, "bestmove", SEARCH_TIMEOUT_MS, &lines));
        const auto taken = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count();
        EXPECT_LE(taken, 300);
        // engine_read_until stops at the awaited line, so the last one collected is the
        // "bestmove".
        EXPECT_TRUE(move_is_legal_in(AFTER_E4.c_str(), bestmove_of(lines.back()))) << lines.back();
        // Fill the table again for the next round.
        engine_send_line(engine, "position startpos");
        engine_send_line(engine, "go infinite");
        engine_idle(engine, 300);
        engine_send_line(engine, "stop");
        ASSERT_TRUE(engine_read_until(engine, "bestmove", SEARCH_TIMEOUT_MS));
    }
    engine_send_line(engine, "quit");
    EXPECT_TRUE(engine_wait(engine).exited);
}

// A new "Hash" applies at the next "go": that search is the one a fresh
// process with that size makes. A size the machine cannot give keeps the old
// table and says so.
TEST(SearchProtocol, HashChangesTakeEffectAtTheNextGo) {
    const std::string position = "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    const std::string go = "go depth " + std::to_string(DETERMINISM_DEPTH);
    // Three runs: 4 MB from the start, 1 MB from the start, and 1 MB changed to 4 MB between two
    // searches.
    const Transcript fresh =
        run_script({send("setoption name Hash value 4"), send(position), send(go), wait_for("bestmove")});
    const Transcript small =
        run_script({send("setoption name Hash value 1"), send(position), send(go), wait_for("bestmove")});
    const Transcript resized =
        run_script({send("setoption name Hash value 1"), send(position), send(go), wait_for("bestmove"),
                    send("setoption name Hash value 4"), mark(), send(position), send(go), wait_for("bestmove")});
    ASSERT_TRUE(fresh.timeouts.empty() && small.timeouts.empty() && resized.timeouts.empty());
    EXPECT_EQ(lines_with_hashfull(after_mark(resized)), lines_with_hashfull(fresh));
    // Shows that the table size is visible in the fill figure. Without this difference the
    // comparison above could not tell whether the new size was used.
    EXPECT_NE(last_with(small, "info hashfull"), last_with(fresh, "info hashfull"));

#ifndef KORVEL_SANITIZED  // the sanitizers need more address space than the limit leaves
    // 400 MB of address space: 16 MB fits, 1024 MB does not.
    EngineStart limited;
    // A shell sets the limit and then replaces itself with the engine through exec, so the limit
    // applies to the engine and the pipes lead straight to it. The unit of "ulimit -v" is
    // kilobytes.
    limited.binary = "/bin/sh";
    limited.arguments = {"-c", std::string("ulimit -v 400000 && exec ") + KORVEL_BINARY};
    // The first search runs with the normal table, so there is an old one to keep when the larger
    // size is refused at the second "go".
    const Transcript refused =
        run_script({send(position), send("go depth 3"), wait_for("bestmove"), send("setoption name Hash value 1024"),
                    mark(), send("go depth 3"), wait_for("bestmove")},
                   limited);
    ASSERT_TRUE(refused.timeouts.empty());
    EXPECT_TRUE(has_line(refused, "info string no memory for a 1024 MB hash table; using 16 MB"));
    // The refusal must not cost the search its answer.
    EXPECT_EQ(count_prefix(refused, "bestmove", true), 1);
    EXPECT_EQ(count_prefix(refused, "info string"), 1);
    // The first table too: the largest size there is memory for.
    const Transcript smaller = run_script(
        {send("setoption name Hash value 1024"), send(position), send("go depth 3"), wait_for("bestmove")}, limited);
    ASSERT_TRUE(smaller.timeouts.empty());
    const std::string said = last_with(smaller, "info string no memory for a 1024 MB hash table; using ");
    ASSERT_FALSE(said.empty());
    const std::vector<std::string> w = words(said);
    // The message ends in a number and "MB", so the size is the last word but one.
    const int got = std::stoi(w[w.size() - 2]);
    EXPECT_TRUE(got >= 64 && got <= 256) << said;  // the program and its stack take some of the 400 MB
    EXPECT_EQ(count_prefix(smaller, "bestmove"), 1);
#endif
}

// The lines without the fields that only Modern's score lines carry.
std::vector<std::string> without_modern_fields(const std::vector<std::string>& lines) {
    std::vector<std::string> kept;
    for (const std::string& line : lines) {
        const std::vector<std::string> w = words(line);
        std::string text;
        for (std::size_t i = 0; i < w.size(); i++) {
            // Drops the word and, by the extra step of i, its value. Only lines beginning with
            // "info score" are touched, so the separate "info hashfull" line of the statistics
            // stays.
            if ((w[i] == "seldepth" || w[i] == "hashfull") && i + 1 < w.size() && starts_with(line, "info score")) {
                i++;
                continue;
            }
            // Every line is put together again with a space behind each word, so results can be
            // compared only with other results of this function.
            text += w[i] + " ";
        }
        kept.push_back(text);
    }
    return kept;
}

// "Playing Mode" Classic is the default engine itself: the same transcript,
// node for node, as with no setoption at all, also when Modern's developer
// switches have been changed (Classic reads none of them). And Modern with
// every search and evaluation switch off searches the classic tree: each of
// its features is behind its own switch (its score lines carry more fields).
TEST(SearchProtocol, ClassicModeLeavesTheTranscriptUnchanged) {
    const char* positions[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    };
    // The first setup sends no option at all and supplies the transcript that the others are
    // compared with, so it must stay first.
    const std::vector<std::string> setups[] = {
        {},
        {"setoption name Playing Mode value Classic"},
        {"setoption name Modern Late Move Reductions value false", "setoption name Modern Evaluation value false",
         "setoption name Modern Time Use value false", "setoption name Playing Mode value Classic"},
        {"setoption name Playing Mode value Modern", "setoption name Modern Late Move Reductions value false",
         "setoption name Modern Futility Pruning value false", "setoption name Modern Late Move Pruning value false",
         "setoption name Modern Reverse Futility value false", "setoption name Modern Razoring value false",
         "setoption name Modern Adaptive NullMove value false",
         "setoption name Modern Internal Iterative Reduction value false",
         "setoption name Modern History Malus value false", "setoption name Modern PV Table Cutoffs value false",
         "setoption name Modern Aspiration value false", "setoption name Modern Evaluation value false",
         "setoption name Modern SEE Pruning value false", "setoption name Modern Delta Pruning value false",
         "setoption name Modern Continuation History value false", "setoption name Modern Capture History value false",
         "setoption name Modern Correction History value false"},
    };
    std::vector<std::string> expected;
    for (const std::vector<std::string>& setup : setups) {
        std::vector<Action> script;
        for (const std::string& line : setup) script.push_back(send(line));
        for (const char* fen : positions) {
            script.push_back(send(std::string("position fen ") + fen));
            script.push_back(send("go depth " + std::to_string(DETERMINISM_DEPTH)));
            script.push_back(wait_for("bestmove"));
        }
        script.push_back(send("quit"));
        const Transcript t = run_script(script);
        ASSERT_TRUE(t.timeouts.empty());
        // Applied to the Classic transcripts too, although they have no such fields, so that all
        // lines are joined in the same way.
        const std::vector<std::string> lines = without_modern_fields(reproducible_lines(t.lines));
        // Empty only in the first round, which stores its transcript as the reference.
        if (expected.empty())
            expected = lines;
        else
            EXPECT_EQ(lines, expected);
    }
}

// Plays a game of the engine against itself through UCI, every move refereed.
void self_play(const char* fen, int start_ms, int increment_ms) {
    // One process plays both sides. An ASSERT that fails here ends this game only; the test goes
    // on with the next one.
    EngineProcess engine;
    ASSERT_TRUE(engine_start(engine));
    // The referee's own board, moved along with the game. It decides about legality, draws and
    // whose clock is running, independently of what the engine holds.
    Board board;
    board_from_fen(board, fen);
    std::string moves;
    // Indexed by side. WHITE and BLACK pick the last two entries; the first is a filler.
    double clock_ms[3] = {0, static_cast<double>(start_ms), static_cast<double>(start_ms)};
    for (int ply = 0; ply < SELF_PLAY_PLIES; ply++) {
        MoveList legal;
        perft_legal_moves(board, legal);
        // Checked before each "go", so the engine is never asked to move in a finished game.
        if (legal.count == 0 || is_draw(board)) break;
        // The starting position and all moves so far are sent at every ply, as a GUI does it. The
        // list already begins with a space.
        engine_send_line(engine, std::string("position fen ") + fen + (moves.empty() ? "" : " moves" + moves));
        // Fractions of a millisecond are cut off, so the engine is never told more time than the
        // referee has left for it.
        std::string go = "go wtime " + std::to_string(static_cast<long>(clock_ms[WHITE])) + " btime " +
                         std::to_string(static_cast<long>(clock_ms[BLACK]));
        if (increment_ms > 0) go += " winc " + std::to_string(increment_ms) + " binc " + std::to_string(increment_ms);
        // Started before the "go" is sent, so the time in the pipes is charged to the engine.
        const auto started = std::chrono::steady_clock::now();
        engine_send_line(engine, go);
        std::vector<std::string> lines;
        ASSERT_TRUE(engine_read_until(engine, "bestmove", SEARCH_TIMEOUT_MS, &lines)) << "ply " << ply;
        const double used =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        clock_ms[board.side] -= used;
        // The flag is checked before the increment is added. With 40 ms left, 60 ms used and an
        // increment of 100 ms the move is lost on time, even though the clock would be positive
        // again afterwards.
        ASSERT_GT(clock_ms[board.side], 0.0) << "lost on time at ply " << ply;
        clock_ms[board.side] += increment_ms;

        const std::string text = bestmove_of(lines.back());
        const int move = move_from_text(text.c_str(), board);
        // Has to come before make_move, so that no text without a legal move behind it reaches the
        // referee's board.
        ASSERT_TRUE(move != MOVE_NONE && move_is_legal(board, move)) << "illegal " << text << " at ply " << ply;
        UndoRecord undo;
        make_move(board, undo, move);
        // The leading space lets the list be appended directly behind " moves".
        moves += " " + text;
    }
    engine_send_line(engine, "quit");
    const EngineExit exit_info = engine_wait(engine, SEARCH_TIMEOUT_MS);
    EXPECT_TRUE(exit_info.exited);
    EXPECT_EQ(exit_info.exit_code, 0);
    EXPECT_TRUE(engine.error_text.empty()) << engine.error_text;
}

TEST(SearchProtocol, SelfPlayGamesAreLegalAndInTime) {
    self_play(START.c_str(), 2000, 0);
    // Black is to move in this position, so the first time used is taken from Black's clock.
    self_play("r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3", 1500, 0);
    // The two games with an increment also send "winc" and "binc"; the two before them play on the
    // clock alone.
    self_play("8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 1000, 100);
    self_play("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 1000, 50);
}

}  // namespace
