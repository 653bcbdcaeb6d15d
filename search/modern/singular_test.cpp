// Modern's singular extensions: searches with them stay sound and inside
// the stack, and a search with a move excluded neither plays it nor takes
// from or writes to the position's table entry.
#include <gtest/gtest.h>

#include "base/score.h"
#include "movegen/legal_move.h"
#include "search/bench_positions.h"
#include "search/modern/eval.h"
#include "search/modern/search.h"
#include "search/node.h"
#include "testing/search_support.h"

namespace {

class ModernSingular : public ::testing::Test {
protected:
    void SetUp() override {
        search_test_start();
        test_settings().mode = PlayingMode::MODERN;
    }
    void TearDown() override { search_test_start(); }
};

bool is_legal(Board& board, int move) {
    MoveList list;
    gen_legal_moves(board, list);
    for (int i = 0; i < list.count; i++)
        if (list.moves[i] == move) return true;
    return false;
}

// Deep enough for the extensions, the double extensions and the multi-cut
// to act; every root gives a legal move (or none when it has none), a
// value off the edges, and no node beyond the stack's last height.
TEST_F(ModernSingular, SearchesOverTheBenchPositionsStaySound) {
#ifdef KORVEL_SANITIZED
    const int depths[] = {7, 8};
#else
    const int depths[] = {8, 10};
#endif
    static Board board;
    std::int64_t nodes_on = 0, nodes_off = 0;
    for (const char* fen : BENCH_POSITIONS) {
        for (const int depth : depths) {
            board_from_fen(board, fen);
            MoveList legal;
            gen_legal_moves(board, legal);
            test_settings().modern.singular_extensions = true;
            const SearchOutcome on = search_board(board, depth);
            const int seldepth = test_search().search.seldepth;
            nodes_on += on.nodes;
            if (legal.count == 0) {
                EXPECT_EQ(on.best_move, 0) << fen;
            } else {
                EXPECT_TRUE(is_legal(board, on.best_move)) << fen << " depth " << depth;
                EXPECT_GT(on.best_value, -SCORE_MATE) << fen;
                EXPECT_LT(on.best_value, SCORE_MATE) << fen;
            }
            EXPECT_LE(seldepth, MAX_SEARCH_HEIGHT) << fen;
            test_settings().modern.singular_extensions = false;
            nodes_off += search_board(board, depth).nodes;
        }
    }
    // The switch reaches the search.
    EXPECT_NE(nodes_on, nodes_off);
}

// White mates at once with Ra8 and by nothing else within two moves. With
// Ra8 excluded the search finds no mate, although the position's entry says
// mate in one at a great depth; and that entry is left as it was.
TEST_F(ModernSingular, ExcludedMoveSearchIgnoresAndKeepsTheTableEntry) {
    const char* fen = "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1";
    static Board board;
    board_from_fen(board, fen);
    const int mate = move_from_text("a1a8", board);
    ASSERT_TRUE(is_legal(board, mate));
    // A search sets up the worker (network, counters, stack) for the direct calls below.
    search_board(board, 1);
    SearchWorker& s = test_search().search;
    constexpr int HEIGHT = 1;
    const int mate_value = SCORE_MATE - 1 - HEIGHT;
    hash_clear(test_search().table);
    hash_store(test_search().table, board.key, mate, 30, BOUND_EXACT, score_to_table(mate_value, HEIGHT));

    for (const int depth : {3, 4, 6}) {
        modern::note_root(s, board, HEIGHT);
        s.stack.plies[HEIGHT].excluded = static_cast<Move>(mate);
        Move pv[PV_SIZE];
        const int v = modern::alpha_beta_search(s, board, -SCORE_MATE, SCORE_MATE, depth, HEIGHT, pv, NODE_SCOUT);
        s.stack.plies[HEIGHT].excluded = MOVE_NONE;
        EXPECT_LT(v, SCORE_MATE_LIMIT) << depth;
        EXPECT_GT(v, 0) << depth;  // a rook up
        EXPECT_NE(pv[0], mate) << depth;
        int move, entry_depth, bound, value;
        ASSERT_TRUE(hash_probe(test_search().table, board.key, move, entry_depth, bound, value));
        EXPECT_EQ(move, mate);
        EXPECT_EQ(entry_depth, 30);
        EXPECT_EQ(bound, BOUND_EXACT);
        EXPECT_EQ(score_from_table(value, HEIGHT), mate_value);
    }
    // Without the exclusion the same call takes the entry's value.
    modern::note_root(s, board, HEIGHT);
    Move pv[PV_SIZE];
    EXPECT_EQ(modern::alpha_beta_search(s, board, -SCORE_MATE, SCORE_MATE, 6, HEIGHT, pv, NODE_SCOUT), mate_value);
}

}  // namespace
