// Static exchange: worked cases, and the board is left untouched.
#include "attack/see.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "board/move_text.h"
#include "testing/eval_support.h"

namespace {

class SeeTest : public ::testing::Test {
protected:
    Board board;
};

struct SeeCase {
    const char* what;
    const char* fen;
    const char* move;
    int value;
};

TEST_F(SeeTest, WorkedCases) {
    const SeeCase cases[] = {
        {"queen takes a pawn defended by a pawn", "4k3/8/2p5/3p4/3Q4/8/8/4K3 w - - 0 1", "d4d5", -800},
        {"pawn takes an undefended knight", "4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 300},
        {"knight takes a rook defended by a bishop", "4k3/5b2/8/3r4/8/2N5/8/4K3 w - - 0 1", "c3d5", 200},
        {"quiet knight move onto a pawn's square", "4k3/8/8/8/4p3/8/8/4K1N1 w - - 0 1", "g1f3", -300},
        {"the same with a pawn to retake", "4k3/8/8/8/4p3/8/6P1/4K1N1 w - - 0 1", "g1f3", -200},
        {"x-rayed rook behind the capturer", "3r3k/3p4/8/8/8/8/3R4/3R2K1 w - - 0 1", "d2d7", 100},
        {"without the x-ray black wins the rook", "3r3k/3p4/8/8/8/8/3R4/6K1 w - - 0 1", "d2d7", -400},
        {"capture promoting to a queen", "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8q", 1300},
        {"capture promoting to a knight", "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8n", 700},
        {"quiet promotion onto a defended square", "1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", -100},
        {"en passant alone", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 100},
        {"en passant, the rook defends d6", "3rk3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 0},
        {"en passant, x-ray through the taken pawn", "3rk3/8/8/3pP3/8/8/8/3RK3 w - d6 0 1", "e5d6", 100},
        {"king takes a defended pawn", "4k3/3P4/1N6/8/8/8/8/4K3 b - - 0 1", "e8d7", -9900},
        // The pawn recapture on the eighth rank puts 900 at stake and adds
        // 800: with nothing left for black, white gains the rook and 800.
        {"recapture by a promoting pawn", "1N5r/P7/8/8/8/8/6K1/k7 b - - 0 1", "h8b8", -1000},
        {"promoting recapture, retaken by a bishop", "1N5r/P7/8/4b3/8/8/6K1/k7 b - - 0 1", "h8b8", -100},
        // Black retakes with the pawn; the queen would fall to the second knight.
        {"least valuable defender first", "3qk3/8/4p3/3p4/8/2N1N3/8/4K3 w - - 0 1", "c3d5", -200},
    };
    static Board before;
    for (const SeeCase& c : cases) {
        board_from_fen(board, c.fen);
        const int move = move_from_text(c.move, board);
        ASSERT_NE(move, MOVE_NONE) << c.what;
        before = board;
        EXPECT_EQ(static_exchange(board, move), c.value) << c.what;
        EXPECT_TRUE(std::memcmp(&before, &board, sizeof(Board)) == 0) << c.what;
    }
}

TEST_F(SeeTest, PopLeastValuableTakesKnightBeforeBishopAndEarliestOnTies) {
    board_from_fen(board, "4k3/8/8/8/3Q4/1B1R4/2N1N3/4K3 w - - 0 1");
    AttackerList list{};
    const int order[] = {SQUARE_FROM_64[27], SQUARE_FROM_64[17], SQUARE_FROM_64[19], SQUARE_FROM_64[12],
                         SQUARE_FROM_64[10]};  // d4 queen, b3 bishop, d3 rook, e2 knight, c2 knight
    for (int sq : order) list.squares[list.count++] = static_cast<std::uint8_t>(sq);
    EXPECT_EQ(pop_least_valuable(board, list), SQUARE_FROM_64[12]);
    EXPECT_EQ(pop_least_valuable(board, list), SQUARE_FROM_64[10]);
    EXPECT_EQ(pop_least_valuable(board, list), SQUARE_FROM_64[17]);
    EXPECT_EQ(pop_least_valuable(board, list), SQUARE_FROM_64[19]);
    EXPECT_EQ(pop_least_valuable(board, list), SQUARE_FROM_64[27]);
    EXPECT_EQ(pop_least_valuable(board, list), 0);
}

TEST_F(SeeTest, CollectAttackersSeesOnlyUnblockedSliders) {
    // e4 attacked by the knight f2, the pawn d3, the queen h7 (diagonal);
    // the rook e1 is blocked by the bishop e2, which does not attack e4.
    board_from_fen(board, "k7/7Q/8/8/8/3P4/4BN2/4R1K1 w - - 0 1");
    AttackerList list{};
    collect_attackers(board, WHITE, SQUARE_FROM_64[28], list);
    std::vector<int> found(list.squares, list.squares + list.count);
    std::sort(found.begin(), found.end());
    std::vector<int> expected = {SQUARE_FROM_64[13], SQUARE_FROM_64[19], SQUARE_FROM_64[55]};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
}

// Over many positions: a capture after which the opponent cannot reach the
// square (x-rays through the vacated square included) wins exactly the victim.
TEST_F(SeeTest, UndefendedVictimsGainTheirValue) {
    TestRandom random{99};
    for (const char* fen : PLAYOUT_FENS) {
        for (int game = 0; game < 3; game++) {
            random_playout(fen, random, 100, [&](const Board& b) {
                static Board copy;
                copy = b;
                MoveList list;
                gen_legal_moves(copy, list);
                for (int i = 0; i < list.count; i++) {
                    const int m = list.moves[i];
                    const int to = move_to_square(m);
                    if (copy.squares[to] == EMPTY || move_is_promotion(m)) continue;
                    const int victim = EXCHANGE_VALUE[PIECE_TO_INDEX[copy.squares[to]]];
                    UndoRecord undo;
                    make_move(copy, undo, m);
                    const bool defended = square_is_attacked(copy, copy.side, to);
                    unmake_move(copy, m, undo);
                    if (!defended) {
                        ASSERT_EQ(static_exchange(copy, m), victim);
                    }
                }
            });
        }
    }
}

}  // namespace
