// Move ordering: scores by move kind, the resulting order, killers and the
// history update with its halving rule.
#include "search/ordering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "board/move_text.h"
#include "testing/eval_support.h"

namespace {

class OrderingTest : public ::testing::Test {
protected:
    void SetUp() override { ordering_clear(tables); }
    OrderingTables tables;
    Board board;
    int move(const char* text) { return move_from_text(text, board); }
};

// White: king e1 (may castle short), rook h1, knight f3, pawns b7 (promotes
// on a8 and b8), c4, e5 (takes d6 en passant). Black: rook a8, pawn d5, queen d4.
constexpr const char* MIXED_FEN = "r3k3/1P6/8/3pP3/2Pq4/5N2/8/4K2R w K d6 0 1";

struct ScoreCase {
    const char* move;
    int score;
};

TEST_F(OrderingTest, ScoresByKind) {
    board_from_fen(board, MIXED_FEN);
    const ScoreCase cases[] = {
        {"c4d5", 6 * 0 - 0 + 5},   // pawn takes pawn
        {"f3d4", 6 * 4 - 1 + 5},   // knight takes queen: 28
        {"e1d2", -32766},          // quiet, no history
        {"e5d6", 5},               // en passant
        {"b7a8q", 6 * 3 - 0 + 5},  // capturing promotion counts as a pawn capture
        {"b7a8n", 6 * 3 - 0 + 5},
        {"b7b8q", -1},
        {"b7b8r", -2},
        {"b7b8b", -3},
        {"b7b8n", -4},
        {"e1g1", -32766},  // castling is a quiet move
    };
    for (const ScoreCase& c : cases)
        EXPECT_EQ(move_order_score(tables, move(c.move), board, MOVE_NONE, 3), c.score) << c.move;
    // The hash move comes first whatever it is.
    EXPECT_EQ(move_order_score(tables, move("e1d2"), board, move("e1d2"), 3), ORDER_HASH_MOVE);
    EXPECT_EQ(move_order_score(tables, move("b7b8n"), board, move("b7b8n"), 3), ORDER_HASH_MOVE);
}

TEST_F(OrderingTest, KingTakesPawnComesBeforePromotionsAndQuietMoves) {
    board_from_fen(board, "4k3/1P6/8/8/8/8/3p4/4K3 w - - 0 1");
    EXPECT_EQ(move_order_score(tables, move("e1d2"), board, MOVE_NONE, 0), 0);
    EXPECT_EQ(move_order_score(tables, move("b7b8q"), board, MOVE_NONE, 0), -1);
}

TEST_F(OrderingTest, PickOrderOfAScoredList) {
    board_from_fen(board, MIXED_FEN);
    const int killer = move("h1h2");
    const int second = move("f3g5");
    tables.killers[5][0] = static_cast<Move>(killer);
    tables.killers[5][1] = static_cast<Move>(second);
    tables.history[INDEX_WHITE_KING][SQUARE_TO_64[SQ_F1]] = 300;
    tables.history[INDEX_WHITE_KING][SQUARE_TO_64[SQ_E1 + 16]] = 200;  // e2
    // Groups of equal score, best first; within a group any order will do.
    const std::vector<std::vector<const char*>> groups = {
        {"e1d1"},                              // hash move, quiet
        {"f3d4"},                              // knight takes queen
        {"b7a8q", "b7a8r", "b7a8b", "b7a8n"},  // pawn takes rook
        {"c4d5", "e5d6"},                      // pawn takes pawn, en passant
        {"b7b8q"},
        {"b7b8r"},
        {"b7b8b"},
        {"b7b8n"},  // quiet promotions
        {"h1h2"},
        {"f3g5"},  // killers
        {"e1f1"},
        {"e1e2"},  // history
    };
    MoveList list;
    list.count = 0;
    for (const auto& group : groups)
        for (const char* text : group) move_list_add(list, move(text));
    // Shuffle so that the order comes from the scores, not the input.
    std::swap(list.moves[0], list.moves[list.count - 1]);
    std::swap(list.moves[3], list.moves[9]);
    score_moves(tables, list, board, 5, move("e1d1"));
    for (const auto& group : groups) {
        std::vector<int> want, got;
        for (const char* text : group) {
            want.push_back(move(text));
            got.push_back(move_list_pick_best(list));
        }
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want) << group[0];
    }
    EXPECT_EQ(list.count, 0);
}

TEST_F(OrderingTest, SingleMoveListKeepsItsScore) {
    board_from_fen(board, MIXED_FEN);
    MoveList list;
    list.count = 0;
    move_list_add(list, move("f3d4"));
    list.scores[0] = 1234;
    score_moves(tables, list, board, 0, MOVE_NONE);
    EXPECT_EQ(list.scores[0], 1234);
}

TEST_F(OrderingTest, KillerSlots) {
    board_from_fen(board, MIXED_FEN);
    const int a = move("e1d2"), b = move("h1h2"), castle = move("e1g1");
    record_good_move(tables, a, 4, board, 1);
    record_good_move(tables, b, 4, board, 1);
    EXPECT_EQ(tables.killers[4][0], b);
    EXPECT_EQ(tables.killers[4][1], a);
    record_good_move(tables, b, 4, board, 1);  // already first: nothing moves
    EXPECT_EQ(tables.killers[4][0], b);
    EXPECT_EQ(tables.killers[4][1], a);
    record_good_move(tables, a, 4, board, 1);  // second becomes first
    EXPECT_EQ(tables.killers[4][0], a);
    EXPECT_EQ(tables.killers[4][1], b);
    EXPECT_EQ(tables.killers[3][0], MOVE_NONE);
    // Castling is a quiet move like any other.
    record_good_move(tables, castle, 4, board, 3);
    EXPECT_EQ(tables.killers[4][0], castle);
    EXPECT_EQ(tables.history[INDEX_WHITE_KING][SQUARE_TO_64[SQ_G1]], 9);
    EXPECT_EQ(move_order_score(tables, castle, board, MOVE_NONE, 4), ORDER_KILLER_1);
    EXPECT_EQ(move_order_score(tables, a, board, MOVE_NONE, 4), ORDER_KILLER_2);
}

TEST_F(OrderingTest, CapturesPromotionsAndEnPassantLeaveTheTablesAlone) {
    board_from_fen(board, MIXED_FEN);
    for (const char* text : {"f3d4", "e5d6", "b7b8q", "b7a8q"}) record_good_move(tables, move(text), 2, board, 9);
    EXPECT_EQ(tables.killers[2][0], MOVE_NONE);
    for (const auto& row : tables.history)
        for (std::uint16_t c : row) ASSERT_EQ(c, 0);
}

TEST_F(OrderingTest, HistoryGrowsByDepthSquaredAndHalvesAtTheLimit) {
    board_from_fen(board, MIXED_FEN);
    const int m = move("f3g5");
    const int to = SQUARE_TO_64[SQ_G1 + 64];  // g5
    record_good_move(tables, m, 0, board, 10);
    EXPECT_EQ(tables.history[INDEX_WHITE_KNIGHT][to], 100);
    EXPECT_EQ(move_order_score(tables, move("h1h2"), board, MOVE_NONE, 0), -32766);
    tables.history[INDEX_WHITE_KNIGHT][to] = HISTORY_LIMIT - 84;
    tables.history[INDEX_BLACK_PAWN][0] = 7;
    tables.history[INDEX_WHITE_KING][63] = 16383;
    record_good_move(tables, m, 0, board, 10);  // reaches 16400
    EXPECT_EQ(tables.history[INDEX_WHITE_KNIGHT][to], 8200);
    EXPECT_EQ(tables.history[INDEX_BLACK_PAWN][0], 3);
    EXPECT_EQ(tables.history[INDEX_WHITE_KING][63], 8191);
    EXPECT_EQ(move_order_score(tables, m, board, MOVE_NONE, 1), 8200 - 32766);
}

}  // namespace
