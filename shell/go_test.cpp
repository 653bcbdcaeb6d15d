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

// The limits a "go" line sets: depth, mate and nodes as limits, the clock
// words copied as given (search/clock_test.cpp has the time rules' values).
TEST(GoLimits, FromParameters) {
    struct Case {
        const char* name;
        GoParameters params;
        bool depth_limited;
        int depth_limit;
        bool nodes_limited;
        std::int64_t node_limit;
    };
    const Case cases[] = {
        {"nothing", {}, false, 0, false, 0},
        {"a clock is no depth or node limit", {.wtime = 300.0}, false, 0, false, 0},
        {"depth", {.depth = 5}, true, 5, false, 0},
        {"depth 0", {.depth = 0}, true, 0, false, 0},
        {"mate 2 is three plies", {.mate = 2}, true, 3, false, 0},
        {"mate 0", {.mate = 0}, true, -1, false, 0},
        {"depth wins over mate", {.depth = 4, .mate = 2}, true, 4, false, 0},
        {"huge mate", {.mate = std::numeric_limits<int>::max()}, true, std::numeric_limits<int>::max(), false, 0},
        {"nodes", {.nodes = 1000, .has_nodes = true}, false, 0, true, 1000},
        {"nodes with depth and time", {.wtime = 300.0, .depth = 9, .nodes = 5, .has_nodes = true}, true, 9, true, 5},
        {"nodes 0", {.nodes = 0, .has_nodes = true}, false, 0, true, 0},
        {"negative nodes count as 0", {.nodes = -5, .has_nodes = true}, false, 0, true, 0},
    };
    for (const Case& c : cases) {
        const SearchLimits l = go_limits(c.params);
        EXPECT_EQ(l.depth_limited, c.depth_limited) << c.name;
        EXPECT_EQ(l.depth_limit, c.depth_limit) << c.name;
        EXPECT_EQ(l.nodes_limited, c.nodes_limited) << c.name;
        EXPECT_EQ(l.node_limit, c.node_limit) << c.name;
    }
    for (const char* line : {"go", "go wtime 300000 btime 1500 winc 2000 binc 0 movestogo 12", "go movetime 250",
                             "go ponder wtime 1000", "go infinite movetime 3000", "go wtime -50"}) {
        const GoParameters p = parse_go_line(line);
        const ClockWords w = go_limits(p).clock;
        EXPECT_EQ(w.wtime, p.wtime) << line;
        EXPECT_EQ(w.btime, p.btime) << line;
        EXPECT_EQ(w.winc, p.winc) << line;
        EXPECT_EQ(w.binc, p.binc) << line;
        EXPECT_EQ(w.movetime, p.movetime) << line;
        EXPECT_EQ(w.movestogo, p.movestogo) << line;
        EXPECT_EQ(w.infinite, p.infinite) << line;
        EXPECT_EQ(w.ponder, p.ponder) << line;
    }
}

}  // namespace
