// The "go" command as data: a line read into parameters, and the parameters
// turned into limits for either side, with the time rule's worked values.
#include "shell/go.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/move_text.h"
#include "board/types.h"
#include "testing/test_environment.h"

namespace {

TEST(ParseGoLine, WordsAndArguments) {
    struct Case {
        const char* line;
        GoParameters expected;
    };
    const Case cases[] = {
        {"go", {}},
        {"go ", {}},
        {"go depth 5", {.depth = 5}},
        {"go  wtime 300000   btime 1500 winc 2000 binc 0 movestogo 12",
         {.binc = 0.0, .btime = 1.5, .winc = 2.0, .wtime = 300.0, .movestogo = 12}},
        {"go movetime 250 mate 3", {.movetime = 0.25, .mate = 3}},
        {"go infinite", {.infinite = true}},
        {"go ponder wtime 1000", {.wtime = 1.0, .ponder = true}},
        {"go nodes 9000000000", {.nodes = 9000000000LL, .has_nodes = true}},
        {"go nodes -5", {.nodes = -5, .has_nodes = true}},
        // A repeated keyword overwrites; a non-number reads as 0; words that
        // are no keyword, and the moves after "searchmoves", are skipped.
        {"go depth 3 depth 7", {.depth = 7}},
        {"go wtime soon", {.wtime = 0.0}},
        // A clock below zero has no time left.
        {"go wtime -50 btime -1000", {.btime = 0.0, .wtime = 0.0}},
        // So is a negative depth, mate or move time: spent, one iteration.
        {"go movetime -47 depth -2 mate -2", {.movetime = 0.0, .depth = 0, .mate = 0}},
        {"go depth -1 mate -99999999999", {.depth = 0, .mate = 0}},
        {"go searchmoves e2e4 d2d4 depth 2", {.depth = 2}},
        {"go searchmoves infinite", {.infinite = true}},
        {"go Depth 4 fast", {}},
        // Keywords are whole words.
        {"go depths 4", {}},
        // Out of range numbers are held in the int range.
        {"go depth 99999999999", {.depth = std::numeric_limits<int>::max()}},
        // A keyword that ends the line lacks its argument; what came before stays.
        {"go depth 4 wtime", {.depth = 4, .missing_argument = true}},
        {"go depth", {.missing_argument = true}},
    };
    for (const Case& c : cases) {
        const GoParameters p = parse_go_line(c.line);
        const GoParameters& e = c.expected;
        EXPECT_DOUBLE_EQ(p.binc, e.binc) << c.line;
        EXPECT_DOUBLE_EQ(p.btime, e.btime) << c.line;
        EXPECT_DOUBLE_EQ(p.winc, e.winc) << c.line;
        EXPECT_DOUBLE_EQ(p.wtime, e.wtime) << c.line;
        EXPECT_DOUBLE_EQ(p.movetime, e.movetime) << c.line;
        EXPECT_EQ(p.depth, e.depth) << c.line;
        EXPECT_EQ(p.mate, e.mate) << c.line;
        EXPECT_EQ(p.movestogo, e.movestogo) << c.line;
        EXPECT_EQ(p.nodes, e.nodes) << c.line;
        EXPECT_EQ(p.has_nodes, e.has_nodes) << c.line;
        EXPECT_EQ(p.infinite, e.infinite) << c.line;
        EXPECT_EQ(p.ponder, e.ponder) << c.line;
        EXPECT_EQ(p.missing_argument, e.missing_argument) << c.line;
    }
}

TEST(ParseGoLine, SearchmovesRunToTheNextKeyword) {
    struct Case {
        const char* line;
        std::vector<std::string> moves;
        int depth;
    };
    const Case cases[] = {
        {"go searchmoves e2e4 d2d4 depth 2", {"e2e4", "d2d4"}, 2},
        {"go depth 3 searchmoves", {}, 3},
        // Words too long for a move are dropped; short ones are kept for the position to judge.
        {"go searchmoves e7e8q toolong x depth 1 e2e4", {"e7e8q", "x"}, 1},
        {"go searchmoves a2a3 a2a3 ponder h2h3", {"a2a3", "a2a3"}, -1},
        // A second list replaces the first.
        {"go searchmoves a2a3 wtime 100 searchmoves h2h3 g2g4", {"h2h3", "g2g4"}, -1},
    };
    for (const Case& c : cases) {
        const GoParameters p = parse_go_line(c.line);
        std::vector<std::string> moves;
        for (int i = 0; i < p.searchmove_count; i++) moves.emplace_back(p.searchmoves[i]);
        EXPECT_EQ(moves, c.moves) << c.line;
        EXPECT_EQ(p.depth, c.depth) << c.line;
    }
    // A GUI that lists more words than any position has moves loses only the surplus.
    std::string many = "go searchmoves";
    for (int i = 0; i < GO_MAX_SEARCH_MOVES + 10; i++) many += " a2a3";
    EXPECT_EQ(parse_go_line((many + " depth 4").c_str()).searchmove_count, GO_MAX_SEARCH_MOVES);
    EXPECT_EQ(parse_go_line((many + " depth 4").c_str()).depth, 4);
}

TEST(GoRootMoves, LegalListedMovesOnceInListedOrder) {
    static Board board;
    board_from_fen(board, START_FEN);
    const GoParameters p = parse_go_line("go searchmoves g1f3 e2e4 g1f3 e2e5 zz e1g1 a7a6 e2e4 a2a3");
    static Board scratch;
    SearchLimits limits;
    go_root_moves(p, board, scratch, limits);
    std::vector<std::string> kept;
    for (int i = 0; i < limits.root_move_count; i++) {
        char text[8];
        move_to_text(limits.root_moves[i], text, sizeof text);
        kept.emplace_back(text);
    }
    EXPECT_EQ(kept, (std::vector<std::string>{"g1f3", "e2e4", "a2a3"}));
    go_root_moves(parse_go_line("go searchmoves e2e5 h7h5"), board, scratch, limits);
    EXPECT_EQ(limits.root_move_count, 0);
}

// The worked values of the time rule and the other ways a "go" line sets the
// limits, for the side to move.
TEST(GoLimits, FromParametersSideAndClock) {
    struct Case {
        const char* name;
        GoParameters params;
        int side;
        SearchLimits expected;
    };
    constexpr double UNSET = 0.0;
    const Case cases[] = {
        {"nothing", {}, WHITE, {false, 0, false, UNSET}},
        {"300 s", {.wtime = 300.0}, WHITE, {false, 0, true, 299.0 / 30}},
        {"300 s and 2 s a move", {.winc = 2.0, .wtime = 300.0}, WHITE, {false, 0, true, (299.0 + 2.0 * 29) / 30}},
        {"60 s, one move to go", {.wtime = 60.0, .movestogo = 1}, WHITE, {false, 0, true, 59.0}},
        {"half a second", {.wtime = 0.5}, WHITE, {false, 0, true, 0.0}},
        {"no time left", {.wtime = 0.0}, WHITE, {false, 0, true, 0.0}},
        {"movestogo 0 counts as 30", {.wtime = 300.0, .movestogo = 0}, WHITE, {false, 0, true, 299.0 / 30}},
        {"a huge increment is held to the time left", {.winc = 100.0, .wtime = 10.0}, WHITE, {false, 0, true, 9.0}},
        {"black reads its own clock",
         {.binc = 2.0, .btime = 300.0, .wtime = 5.0},
         BLACK,
         {false, 0, true, (299.0 + 2.0 * 29) / 30}},
        {"only the opponent's clock", {.btime = 300.0}, WHITE, {false, 0, false, UNSET}},
        {"an absent own clock (negative) is no limit", {.wtime = -1.0}, WHITE, {false, 0, false, UNSET}},
        {"movetime wins over the clock", {.wtime = 300.0, .movetime = 2.5}, WHITE, {false, 0, true, 2.5}},
        {"movetime 0", {.movetime = 0.0}, WHITE, {false, 0, true, 0.0}},
        {"depth", {.depth = 5}, WHITE, {true, 5, false, UNSET}},
        {"depth 0", {.depth = 0}, WHITE, {true, 0, false, UNSET}},
        {"mate 2 is three plies", {.mate = 2}, WHITE, {true, 3, false, UNSET}},
        {"mate 0", {.mate = 0}, WHITE, {true, -1, false, UNSET}},
        {"depth wins over mate", {.depth = 4, .mate = 2}, WHITE, {true, 4, false, UNSET}},
        {"huge mate",
         {.mate = std::numeric_limits<int>::max()},
         WHITE,
         {true, std::numeric_limits<int>::max(), false, UNSET}},
        // Held searches keep their limit computed but off, for "ponderhit".
        {"infinite with movetime", {.movetime = 3.0, .infinite = true}, WHITE, {false, 0, false, 3.0}},
        {"ponder on the clock", {.wtime = 300.0, .ponder = true}, WHITE, {false, 0, false, 299.0 / 30}},
        {"nodes", {.nodes = 1000, .has_nodes = true}, WHITE, {false, 0, false, UNSET, true, 1000}},
        {"nodes with depth and time",
         {.wtime = 300.0, .depth = 9, .nodes = 5, .has_nodes = true},
         WHITE,
         {true, 9, true, 299.0 / 30, true, 5}},
        {"nodes 0", {.nodes = 0, .has_nodes = true}, WHITE, {false, 0, false, UNSET, true, 0}},
        {"negative nodes count as 0", {.nodes = -5, .has_nodes = true}, WHITE, {false, 0, false, UNSET, true, 0}},
    };
    for (const Case& c : cases) {
        const SearchLimits l = go_limits(c.params, c.side);
        EXPECT_EQ(l.depth_limited, c.expected.depth_limited) << c.name;
        EXPECT_EQ(l.depth_limit, c.expected.depth_limit) << c.name;
        EXPECT_EQ(l.time_limited, c.expected.time_limited) << c.name;
        EXPECT_DOUBLE_EQ(l.time_limit, c.expected.time_limit) << c.name;
        EXPECT_EQ(l.nodes_limited, c.expected.nodes_limited) << c.name;
        EXPECT_EQ(l.node_limit, c.expected.node_limit) << c.name;
    }
}

// The point past which even the first iteration is cut: the move time, or
// the own clock less the reply margin, whichever is sooner; never sooner
// than 20 ms; none without a time limit. A held search keeps it for "ponderhit".
TEST(GoLimits, FirstIterationEndsOnlyWhereWaitingLongerLoses) {
    struct Case {
        const char* name;
        GoParameters params;
        int side;
        double expected;
    };
    const Case cases[] = {
        {"no limit", {}, WHITE, -1.0},
        {"depth only", {.depth = 3}, WHITE, -1.0},
        {"only the opponent's clock", {.btime = 300.0}, WHITE, -1.0},
        {"movetime", {.movetime = 2.5}, WHITE, 2.5},
        {"the whole clock, not the share of it", {.wtime = 300.0}, WHITE, 299.95},
        {"black's own clock", {.btime = 10.0, .wtime = 300.0}, BLACK, 9.95},
        {"movetime within the clock", {.wtime = 300.0, .movetime = 2.5}, WHITE, 2.5},
        {"a clock shorter than the movetime", {.wtime = 1.0, .movetime = 2.5}, WHITE, 0.95},
        {"movetime 0 still leaves 20 ms", {.movetime = 0.0}, WHITE, 0.02},
        {"a spent clock still leaves 20 ms", {.wtime = 0.0}, WHITE, 0.02},
        {"ponder on the clock", {.wtime = 300.0, .ponder = true}, WHITE, 299.95},
        {"infinite with movetime", {.movetime = 3.0, .infinite = true}, WHITE, 3.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(go_limits(c.params, c.side).first_iteration_limit, c.expected) << c.name;
}

// Modern's clock rule over a grid of clocks, increments and moves to go: the
// hard limit leaves the reserve and the latency margin on the clock, the
// soft limit lies inside the hard one and is never 0 (which would select
// the classic rule), and limits without a clock are left alone.
TEST(ModernClockLimits, LimitsStayInsideTheClock) {
    const double clocks[] = {0.0, 0.001, 0.03, 0.1, 1.0, 10.0, 60.0, 600.0};
    const double increments[] = {-1.0, 0.0, 0.01, 0.1, 2.0, 30.0};
    const int moves_to_go[] = {-1, 1, 2, 30, 100};
    for (double clock : clocks)
        for (double inc : increments)
            for (int mtg : moves_to_go) {
                GoParameters p;
                p.btime = clock;
                p.binc = inc;
                p.movestogo = mtg;
                SearchLimits limits = go_limits(p, BLACK);
                modern_clock_limits(limits, p, BLACK);
                EXPECT_TRUE(limits.time_limited);
                EXPECT_GE(limits.time_limit, 0.0);
                EXPECT_LE(limits.time_limit, clock > 0.0 ? 0.6 * clock : 0.0) << clock << " " << inc << " " << mtg;
                EXPECT_GT(limits.soft_time_limit, 0.0);
                EXPECT_LE(limits.soft_time_limit, limits.time_limit > 0.0 ? limits.time_limit : 1e-9);
                // More time on the clock never gives less time to think.
                GoParameters more = p;
                more.btime = clock * 2 + 0.01;
                SearchLimits more_limits = go_limits(more, BLACK);
                modern_clock_limits(more_limits, more, BLACK);
                EXPECT_GE(more_limits.time_limit, limits.time_limit);
            }
    // A long game spends more than the classic rule's thirtieth.
    GoParameters p;
    p.wtime = 10.0;
    p.winc = 0.1;
    SearchLimits limits = go_limits(p, WHITE);
    const double classic_limit = limits.time_limit;
    modern_clock_limits(limits, p, WHITE);
    EXPECT_GT(limits.soft_time_limit, 0.6 * classic_limit);
    EXPECT_GT(limits.time_limit, classic_limit);
    // Fixed limits are not a clock.
    for (const char* line : {"go movetime 300 wtime 5000", "go depth 5", "go infinite"}) {
        const GoParameters fixed = parse_go_line(line);
        SearchLimits a = go_limits(fixed, WHITE);
        const SearchLimits before = a;
        modern_clock_limits(a, fixed, WHITE);
        EXPECT_EQ(a.time_limit, before.time_limit) << line;
        EXPECT_EQ(a.soft_time_limit, 0.0) << line;
    }
}

}  // namespace

// "Move Overhead" in Modern's time plan: the usable clock is the clock less
// the proportional reserve and the overhead, the first iteration is cut the
// overhead before the clock runs out, and no limit ever reaches into the
// overhead. The default is the margin the rule always had.
TEST(ModernClockLimits, MoveOverheadStaysOnTheClock) {
    struct Case {
        double clock, inc;
        int moves_to_go;
        double overhead;
        double hard, soft, first;
    };
    const Case cases[] = {
        {60.0, 0.0, 0, 0.05, 9.432, 2.358, 59.95},
        {60.0, 0.0, 0, 0.0, 9.44, 2.36, 60.0},
        {60.0, 0.0, 0, 1.0, 9.28, 2.32, 59.0},
        {60.0, 0.0, 0, 5.0, 8.64, 2.16, 55.0},
        {10.0, 0.1, 0, 0.5, 1.74, 0.435, 9.5},
        {2.0, 0.0, 1, 0.3, 0.96, 0.96, 1.7},
        // More overhead than clock: nothing to spend, the first iteration's least.
        {1.0, 0.0, 0, 2.0, 0.0, 1e-9, 0.02},
    };
    for (const Case& c : cases) {
        GoParameters p;
        p.wtime = c.clock;
        p.winc = c.inc;
        p.movestogo = c.moves_to_go;
        SearchLimits limits = go_limits(p, WHITE);
        modern_clock_limits(limits, p, WHITE, c.overhead);
        const std::string name = std::to_string(c.clock) + " s, overhead " + std::to_string(c.overhead);
        EXPECT_NEAR(limits.time_limit, c.hard, 1e-9) << name;
        EXPECT_NEAR(limits.soft_time_limit, c.soft, 1e-9) << name;
        EXPECT_NEAR(limits.first_iteration_limit, c.first, 1e-9) << name;
    }

    const double clocks[] = {0.0, 0.05, 0.3, 1.0, 10.0, 120.0};
    const double overheads[] = {0.0, 0.05, 0.2, 1.0, 5.0};
    for (double clock : clocks)
        for (double overhead : overheads)
            for (int mtg : {0, 1, 3}) {
                GoParameters p;
                p.btime = clock;
                p.binc = 0.5;
                p.movestogo = mtg;
                SearchLimits limits = go_limits(p, BLACK);
                modern_clock_limits(limits, p, BLACK, overhead);
                EXPECT_LE(limits.time_limit, clock > overhead ? clock - overhead : 0.0) << clock << " " << overhead;
                // The default overhead is the old fixed margin: the limits of
                // the rule without the option, first iteration included.
                SearchLimits plain = go_limits(p, BLACK);
                const double classic_first = plain.first_iteration_limit;
                modern_clock_limits(plain, p, BLACK);
                SearchLimits fifty = go_limits(p, BLACK);
                modern_clock_limits(fifty, p, BLACK, 0.05);
                EXPECT_EQ(plain.time_limit, fifty.time_limit);
                EXPECT_EQ(plain.first_iteration_limit, classic_first);
            }
}
