// "Threads" through the real engine binary: one thread after more is the
// single-threaded transcript, every way a search ends stops the helpers and
// gives a legal best move, and "quit" or the end of input during a search
// with helpers ends the process cleanly.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "board/board.h"
#include "board/fen.h"
#include "board/move_text.h"
#include "movegen/legal_move.h"
#include "movegen/move_list.h"
#include "search/threads.h"
#include "testing/engine_process.h"
#include "testing/report_lines.h"
#include "testing/test_environment.h"

namespace {

#ifdef KORVEL_SANITIZED
constexpr int DEPTH = 4;
#else
constexpr int DEPTH = 6;
#endif
// A liveness bound, far above any real answer: the test checks that every
// thread stops, not how fast.
constexpr int ANSWER_TIMEOUT_MS = 20000;
const char* const POSITION = "position fen r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 1";
const char* const OTHER_POSITION = "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// The lines of one session, each step's output in order.
struct Session {
    EngineProcess engine;
    std::vector<std::string> lines;
    bool ok = true;

    Session() { ok = engine_start(engine); }
    void send(const std::string& line) { ok = ok && engine_send_line(engine, line); }
    // Sends a "go" and collects its lines up to "bestmove".
    void search(const std::string& go) {
        send(go);
        ok = ok && engine_read_until(engine, "bestmove", ANSWER_TIMEOUT_MS, &lines);
    }
};

std::string last_bestmove_word(const std::vector<std::string>& lines) {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (starts_with(*it, "bestmove")) {
            const std::vector<std::string> w = words(*it);
            return w.size() > 1 ? w[1] : "";
        }
    }
    return "";
}

bool legal_in(const char* position_line, const std::string& move_text) {
    static Board board;
    const std::string fen = std::string(position_line).substr(std::string("position fen ").size());
    board_from_fen(board, fen.c_str());
    const int move = move_from_text(move_text.c_str(), board);
    if (move == MOVE_NONE) return false;
    MoveList legal;
    gen_legal_moves(board, legal);
    for (int i = 0; i < legal.count; i++)
        if (legal.moves[i] == move) return true;
    return false;
}

// The count the engine can use on this machine, at most eight.
int many_threads() { return hardware_threads() < 8 ? hardware_threads() : 8; }

// Back to one thread, the tables cleared: the transcript of a fresh engine,
// whether the helpers had searched or had only been asked for.
TEST(ThreadsProtocol, OneThreadAgainGivesTheSingleThreadedTranscript) {
    const std::string go = "go depth " + std::to_string(DEPTH);
    Session fresh;
    fresh.send(POSITION);
    fresh.search(go);
    ASSERT_TRUE(fresh.ok);
    const std::vector<std::string> expected = reproducible_lines(fresh.lines, HashfullLines::KEEP);

    for (const int count : {4, 2, many_threads()}) {
        const std::string threads = std::to_string(count);
        SCOPED_TRACE(threads);
        Session s;
        s.send("setoption name Threads value " + threads);
        s.send(OTHER_POSITION);
        s.search(go);
        s.send("setoption name Threads value 1");
        s.send("setoption name Clear Hash");
        s.send(POSITION);
        s.lines.clear();
        s.search(go);
        ASSERT_TRUE(s.ok);
        EXPECT_EQ(reproducible_lines(s.lines, HashfullLines::KEEP), expected);
    }
    // Asked for and taken back before any search: no helper ever ran.
    Session s;
    s.send("setoption name Threads value 4");
    s.send("setoption name Threads value 1");
    s.send(POSITION);
    s.search(go);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(reproducible_lines(s.lines, HashfullLines::KEEP), expected);
}

// Every way a search ends, at several threads: a legal best move after the
// helpers have stopped, with the reports summed over the threads, and the
// engine answering at once afterwards.
TEST(ThreadsProtocol, EveryEndOfASearchGivesALegalMove) {
    struct Case {
        const char* name;
        std::vector<std::string> before;  // sent, then "bestmove" awaited
        int wait_ms;                      // before the ending line, if any
        const char* ending;
    };
    const std::vector<Case> cases = {
        {"depth", {"go depth " + std::to_string(DEPTH + 1)}, 0, nullptr},
        {"movetime", {"go movetime 300"}, 0, nullptr},
        {"clock", {"go wtime 4000 btime 4000 winc 10 binc 10"}, 0, nullptr},
        {"nodes", {"go nodes 100000"}, 0, nullptr},
        {"stop", {"go infinite"}, 300, "stop"},
        {"ponderhit", {"go ponder wtime 1500 btime 1500"}, 300, "ponderhit"},
    };
    for (const int threads : {2, many_threads()}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " threads " + std::to_string(threads));
            Session s;
            s.send("setoption name Threads value " + std::to_string(threads));
            s.send(POSITION);
            for (const std::string& line : c.before) s.send(line);
            if (c.ending != nullptr) {
                engine_idle(s.engine, c.wait_ms);
                s.send(c.ending);
            }
            s.ok = s.ok && engine_read_until(s.engine, "bestmove", ANSWER_TIMEOUT_MS, &s.lines);
            ASSERT_TRUE(s.ok);
            EXPECT_TRUE(legal_in(POSITION, last_bestmove_word(s.lines))) << last_bestmove_word(s.lines);
            s.send("isready");
            std::string line;
            ASSERT_TRUE(engine_read_line(s.engine, line, ANSWER_TIMEOUT_MS));
            EXPECT_EQ(line, "readyok");
            s.send("quit");
            const EngineExit exit_info = engine_wait(s.engine, ANSWER_TIMEOUT_MS);
            EXPECT_TRUE(exit_info.exited);
            EXPECT_EQ(exit_info.exit_code, 0);
            EXPECT_EQ(s.engine.error_text, "");
        }
    }
}

// "quit" or the end of input while helpers search: the process joins them
// and exits normally.
TEST(ThreadsProtocol, QuitAndEndOfInputDuringASearchWithHelpers) {
    for (const bool quit : {true, false}) {
        SCOPED_TRACE(quit ? "quit" : "end of input");
        Session s;
        s.send("setoption name Threads value " + std::to_string(many_threads()));
        s.send(POSITION);
        s.send("go infinite");
        ASSERT_TRUE(engine_read_until(s.engine, "info depth 4", ANSWER_TIMEOUT_MS));
        if (quit)
            s.send("quit");
        else
            engine_close_input(s.engine);
        const EngineExit exit_info = engine_wait(s.engine, ANSWER_TIMEOUT_MS);
        EXPECT_FALSE(exit_info.timed_out);
        EXPECT_TRUE(exit_info.exited);
        EXPECT_EQ(exit_info.exit_code, 0);
        EXPECT_EQ(s.engine.error_text, "");
    }
}

}  // namespace

// Modern's network at several threads: every helper keeps its own sums along
// its own path (the assertion build checks each evaluation against sums
// computed from scratch), and every search ends with a legal move.
TEST(ThreadsProtocol, ModernNetworkSearchesAtSeveralThreads) {
    for (const int threads : {1, 3, many_threads()}) {
        SCOPED_TRACE(threads);
        Session s;
        s.send("setoption name Playing Mode value Modern");
        s.send("setoption name Threads value " + std::to_string(threads));
        for (const char* position : {POSITION, OTHER_POSITION}) {
            s.send(position);
            s.lines.clear();
            s.search("go depth " + std::to_string(DEPTH + 1));
            ASSERT_TRUE(s.ok);
            EXPECT_TRUE(legal_in(position, last_bestmove_word(s.lines)));
        }
    }
}

namespace {

// The first move of the last line reported with a "pv", or "".
std::string last_pv_move(const std::vector<std::string>& lines) {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (!starts_with(*it, "info")) continue;
        const std::vector<std::string> w = words(*it);
        for (std::size_t i = 0; i + 1 < w.size(); i++)
            if (w[i] == "pv") return w[i + 1];
    }
    return "";
}

}  // namespace

// Modern's answer may come from any thread: whichever thread it is, the
// last line reported before "bestmove" is that answer's, on every way a
// search ends.
TEST(ThreadsProtocol, ModernReportsTheLineOfTheMoveItPlays) {
    const std::vector<std::pair<std::string, const char*>> cases = {
        {"go depth " + std::to_string(DEPTH + 2), nullptr},
        {"go movetime 300", nullptr},
        {"go wtime 3000 btime 3000 winc 30 binc 30", nullptr},
        {"go infinite", "stop"},
    };
    for (const int threads : {2, many_threads()}) {
        Session s;
        s.send("setoption name Playing Mode value Modern");
        s.send("setoption name Threads value " + std::to_string(threads));
        for (const char* position : {POSITION, OTHER_POSITION}) {
            for (const auto& [go, ending] : cases) {
                SCOPED_TRACE(go + " threads " + std::to_string(threads) + " " + position);
                s.send(position);
                s.lines.clear();
                if (ending != nullptr) {
                    s.send(go);
                    engine_idle(s.engine, 300);
                    s.send(ending);
                    s.ok = s.ok && engine_read_until(s.engine, "bestmove", ANSWER_TIMEOUT_MS, &s.lines);
                } else {
                    s.search(go);
                }
                ASSERT_TRUE(s.ok);
                const std::string best = last_bestmove_word(s.lines);
                EXPECT_TRUE(legal_in(position, best)) << best;
                EXPECT_EQ(last_pv_move(s.lines), best);
            }
        }
    }
}
