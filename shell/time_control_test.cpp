// Time management under real clocks: the engine plays itself through pipes
// at very fast controls, refereed with the engine's own legal move
// generator, and every move must arrive before its clock runs out; and the
// search's overshoot of its own time limit, with a small remaining clock,
// across the bench positions. The worst margins are printed.
//
// KORVEL_SOAK_GAMES=n plays n games per control instead of the default (a
// long soak run: see the README).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
#include "fuzz/fen_model.h"
#include "movegen/generate.h"
#include "movegen/legal_move.h"
#include "movegen/move_list.h"
#include "search/bench_positions.h"
#include "search/clock.h"
#include "shell/go.h"
#include "shell/options.h"
#include "shell/position.h"
#include "testing/board_support.h"
#include "testing/engine_process.h"
#include "testing/test_environment.h"

namespace {

#ifdef KORVEL_SANITIZED
constexpr int DEFAULT_GAMES_PER_CONTROL = 2;
#else
constexpr int DEFAULT_GAMES_PER_CONTROL = 5;
#endif
constexpr int MAX_PLIES = 200;
constexpr int OPENING_PLIES = 6;  // random legal moves first, so the games differ
constexpr int REPLY_TIMEOUT_MS = 30000;
constexpr double MILLISECONDS = 1000.0;

using Clock = std::chrono::steady_clock;

int games_per_control() {
    const char* text = std::getenv("KORVEL_SOAK_GAMES");
    return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : DEFAULT_GAMES_PER_CONTROL;
}

struct TimeControl {
    const char* name;
    int start_ms;  // on each clock at the start, and added again after each period
    int increment_ms;
    int moves_per_period;  // 0: the whole game is one period, no "movestogo"
    bool modern;           // "Playing Mode" Modern, with its own clock rule
};

struct Tally {
    int games = 0;
    int moves = 0;
    int losses_on_time = 0;
    double worst_margin_ms = 1e9;      // least time left on a clock after a move
    double worst_overshoot_ms = -1e9;  // largest move time beyond the engine's own limit
};

struct TimeControlTest : ::testing::Test {};

std::string go_line(const TimeControl& control, const int clock_ms[3], int moves_to_go) {
    std::string line = "go wtime " + std::to_string(clock_ms[WHITE]) + " btime " + std::to_string(clock_ms[BLACK]);
    if (control.increment_ms > 0)
        line += " winc " + std::to_string(control.increment_ms) + " binc " + std::to_string(control.increment_ms);
    if (control.moves_per_period > 0) line += " movestogo " + std::to_string(moves_to_go);
    return line;
}

// One game between two engine processes; the referee's board decides.
void play_game(const TimeControl& control, unsigned seed, Tally& tally) {
    EngineProcess engines[3];
    for (int colour : {BLACK, WHITE}) {
        ASSERT_TRUE(engine_start(engines[colour]));
        if (control.modern) engine_send_line(engines[colour], "setoption name Playing Mode value Modern");
        engine_send_line(engines[colour], "isready");
        ASSERT_TRUE(engine_read_until(engines[colour], "readyok"));
    }
    auto board = std::make_unique<Board>();
    board_from_fen(*board, START_FEN);
    std::string moves;
    std::mt19937 random(seed);
    for (int ply = 0; ply < OPENING_PLIES; ply++) {
        MoveList list;
        gen_legal_moves(*board, list);
        const std::string move = move_text(list.moves[random() % list.count]);
        ASSERT_TRUE(play_move_text(*board, move.c_str(), static_cast<int>(move.size())));
        moves += " " + move;
    }

    int clock_ms[3] = {0, control.start_ms, control.start_ms};
    int moves_made[3] = {0, 0, 0};
    for (int ply = 0; ply < MAX_PLIES; ply++) {
        MoveList list;
        gen_legal_moves(*board, list);
        if (list.count == 0 || is_draw(*board)) break;
        const int side = board->side;
        EngineProcess& engine = engines[side];
        const int period = control.moves_per_period;
        const int moves_to_go = period > 0 ? period - moves_made[side] % period : 0;
        // The engine's own hard limit, by the rule of its mode.
        const std::string go = go_line(control, clock_ms, moves_to_go);
        const GoParameters params = parse_go_line(go.c_str());
        const SearchLimits limits = go_limits(params);
        const TimePlan plan = time_plan(limits.clock, side, control.modern ? ClockRule::MODERN : ClockRule::CLASSIC,
                                        SearchSettings{}.move_overhead_ms / MILLISECONDS);
        const double limit_ms = plan.hard * MILLISECONDS;

        engine_send_line(engine, "position startpos moves" + moves);
        const Clock::time_point sent = Clock::now();
        engine_send_line(engine, go);
        std::vector<std::string> lines;
        ASSERT_TRUE(engine_read_until(engine, "bestmove", REPLY_TIMEOUT_MS, &lines)) << "no reply at ply " << ply;
        const double used_ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();

        std::istringstream words(lines.back());
        std::string word, move;
        words >> word >> move;
        ASSERT_TRUE(play_move_text(*board, move.c_str(), static_cast<int>(move.size())))
            << "illegal move " << move << " after" << moves;
        moves += " " + move;

        const double margin = clock_ms[side] - used_ms;
        tally.worst_margin_ms = std::min(tally.worst_margin_ms, margin);
        tally.worst_overshoot_ms = std::max(tally.worst_overshoot_ms, used_ms - limit_ms);
        tally.moves++;
        if (margin < 0) {
            tally.losses_on_time++;
            ADD_FAILURE() << control.name << ": lost on time at ply " << ply << ", " << used_ms << " ms used of "
                          << clock_ms[side];
            break;
        }
        clock_ms[side] = static_cast<int>(margin) + control.increment_ms;
        moves_made[side]++;
        if (period > 0 && moves_made[side] % period == 0) clock_ms[side] += control.start_ms;
    }
    tally.games++;
    for (int colour : {BLACK, WHITE}) {
        engine_send_line(engines[colour], "quit");
        const EngineExit exit_info = engine_wait(engines[colour]);
        EXPECT_TRUE(exit_info.exited && exit_info.exit_code == 0);
        EXPECT_EQ(engines[colour].error_text, "");
    }
}

TEST_F(TimeControlTest, FastGamesNeverLoseOnTime) {
    const TimeControl controls[] = {
        {"1 s + 10 ms", 1000, 10, 0, false},
        {"60 moves in 2 s", 2000, 0, 60, false},
        {"Modern, 1 s + 10 ms", 1000, 10, 0, true},
        {"Modern, 60 moves in 2 s", 2000, 0, 60, true},
    };
    const int games = games_per_control();
    for (const TimeControl& control : controls) {
        SCOPED_TRACE(control.name);
        Tally tally;
        for (int g = 0; g < games; g++) {
            play_game(control, static_cast<unsigned>(g + 1), tally);
            if (HasFatalFailure()) return;
        }
        EXPECT_EQ(tally.losses_on_time, 0);
        std::printf(
            "[ clocks   ] %s: %d games, %d moves, least time left %.1f ms, largest overshoot of the limit %.1f ms\n",
            control.name, tally.games, tally.moves, tally.worst_margin_ms, tally.worst_overshoot_ms);
    }
}

// Two ways to a short limit: 1.05 s on the clock (a limit of under 2 ms, so
// every iteration after the first is cut by the periodic check) and a fixed
// 30 ms. The reply must come long before the clock's 1.05 s; the figures show
// how far past its limit the 100,000-node check lets a search run.
TEST_F(TimeControlTest, AbortGranularityStaysInsideASmallClock) {
    constexpr int CLOCK_MS = 1050;
    constexpr int MOVES_TO_GO = 30;
    struct LimitCase {
        std::string go;
        double limit_ms;
    };
    const LimitCase cases[] = {
        {"go wtime 1050 btime 1050", classic_time_limit(CLOCK_MS / MILLISECONDS, 0.0, MOVES_TO_GO) * MILLISECONDS},
        {"go movetime 30", 30.0},
    };
    EngineProcess engine;
    ASSERT_TRUE(engine_start(engine));
    for (const LimitCase& c : cases) {
        double worst_reply_ms = 0.0, worst_overshoot_ms = -1e9, nps_there = 0.0;
        const char* worst_fen = "";
        for (const char* fen : BENCH_POSITIONS) {
            if (fen_model_read(fen).waiting_side_in_check) continue;  // refused by the position command
            engine_send_line(engine, std::string("position fen ") + fen);
            const Clock::time_point sent = Clock::now();
            engine_send_line(engine, c.go);
            std::vector<std::string> lines;
            ASSERT_TRUE(engine_read_until(engine, "bestmove", REPLY_TIMEOUT_MS, &lines)) << fen;
            const double reply_ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
            // The final statistics: nodes and the search's own elapsed time.
            long long nodes = 0;
            double search_ms = 0;
            for (const std::string& line : lines) {
                long long n;
                double t;
                if (std::sscanf(line.c_str(), "info nodes %lld time %lf", &n, &t) == 2) {
                    nodes = n;
                    search_ms = t;
                }
            }
            EXPECT_LT(reply_ms, CLOCK_MS) << fen;
            worst_reply_ms = std::max(worst_reply_ms, reply_ms);
            if (search_ms - c.limit_ms > worst_overshoot_ms) {
                worst_overshoot_ms = search_ms - c.limit_ms;
                nps_there = search_ms > 0 ? nodes / search_ms * MILLISECONDS : 0.0;
                worst_fen = fen;
            }
        }
        std::printf(
            "[ abort    ] %s: limit %.2f ms, slowest reply %.1f ms, largest overshoot %.0f ms "
            "(at %.0f nodes/s: %.0f nodes past the limit) at %s\n",
            c.go.c_str(), c.limit_ms, worst_reply_ms, worst_overshoot_ms, nps_there,
            nps_there * worst_overshoot_ms / MILLISECONDS, worst_fen);
    }
    engine_send_line(engine, "quit");
    EXPECT_TRUE(engine_wait(engine).exited);
}

}  // namespace

// The table is allocated at the first "go", before the search's clock starts.
// With 1.1 s on the clock the engine's own limit is a few milliseconds (one
// second stays in reserve), so even with the largest table the move must come
// far inside the clock; clearing 1 GB by hand took most of a second.
TEST_F(TimeControlTest, FirstMoveWithTheLargestTableArrivesInTime) {
#ifdef KORVEL_SANITIZED
    // The sanitizers' allocator maps and poisons the gigabyte itself (about
    // 0.7 s on a busy machine); the move must still come inside the clock.
    const double reply_bound_ms = 1000;
#else
    const double reply_bound_ms = 500;
#endif
    EngineProcess engine;
    ASSERT_TRUE(engine_start(engine));
    engine_send_line(engine, "setoption name Hash value 1024");
    engine_send_line(engine, "isready");
    ASSERT_TRUE(engine_read_until(engine, "readyok"));
    const Clock::time_point sent = Clock::now();
    engine_send_line(engine, "go wtime 1100 btime 1100");
    ASSERT_TRUE(engine_read_until(engine, "bestmove", REPLY_TIMEOUT_MS));
    const double reply_ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
    EXPECT_LT(reply_ms, reply_bound_ms);
    engine_send_line(engine, "quit");
    EXPECT_TRUE(engine_wait(engine).exited);
}
