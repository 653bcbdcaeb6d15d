// The root restricted to listed moves ("searchmoves") over the bench
// positions: the best move always comes from the list, a list of one move
// searches that move to the full depth, and a list of every legal move (in
// any order, with repeats) is the unrestricted search, node for node.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "board/fen.h"
#include "movegen/legal_move.h"
#include "movegen/move_list.h"
#include "search/bench_positions.h"
#include "search/driver.h"
#include "search/records.h"
#include "testing/search_support.h"

namespace {

constexpr int DEPTH = 4;

SearchLimits restricted_to(const std::vector<Move>& moves) {
    SearchLimits limits;
    limits.depth_limited = true;
    limits.depth_limit = DEPTH;
    for (const Move m : moves) limits.root_moves[limits.root_move_count++] = m;
    return limits;
}

struct Result {
    std::int64_t nodes;
    int move, value, depth;
};

Result search_with(const Board& board, const SearchLimits& limits) {
    TestSearch& t = test_search();
    hash_clear(t.table);
    run_search(t.search, board, limits, test_settings(), t.hooks);
    return {t.search.stats.nodes, t.search.best.move, t.search.best.value, t.search.best.depth};
}

bool contains(const std::vector<Move>& moves, int move) {
    return std::find(moves.begin(), moves.end(), move) != moves.end();
}

TEST(RootMoves, TheBestMoveComesFromTheList) {
    search_test_start();
    static Board board;
    for (const char* fen : BENCH_POSITIONS) {
        SCOPED_TRACE(fen);
        board_from_fen(board, fen);
        MoveList legal;
        gen_legal_moves(board, legal);
        if (legal.count < 2) continue;
        std::vector<Move> all(legal.moves, legal.moves + legal.count);
        const Result full = search_with(board, restricted_to({}));

        // Every legal move, reversed and twice over: no restriction at all.
        std::vector<Move> every(all.rbegin(), all.rend());
        every.insert(every.end(), all.begin(), all.end());
        every.resize(std::min<std::size_t>(every.size(), MAX_ROOT_MOVES));
        const Result same = search_with(board, restricted_to(every));
        EXPECT_EQ(same.nodes, full.nodes);
        EXPECT_EQ(same.move, full.move);
        EXPECT_EQ(same.value, full.value);

        // Every other move, and the moves the full search did not choose.
        std::vector<Move> half, others;
        for (std::size_t i = 0; i < all.size(); i++) {
            if (i % 2 == 1) half.push_back(all[i]);
            if (all[i] != full.move) others.push_back(all[i]);
        }
        EXPECT_TRUE(contains(half, search_with(board, restricted_to(half)).move));
        EXPECT_TRUE(contains(others, search_with(board, restricted_to(others)).move));

        // One move: that move, searched to the full depth.
        for (const Move m : {all.front(), all.back()}) {
            const Result one = search_with(board, restricted_to({m}));
            EXPECT_EQ(one.move, m);
            EXPECT_EQ(one.depth, DEPTH);
        }
    }
}

}  // namespace
