// Evaluation: worked cases, the slider and shut-in-rook terms, the clamp,
// agreement of the breakdown, and symmetry under the colour mirror.
#include "eval/evaluate.h"

#include <gtest/gtest.h>

#include "base/score.h"
#include "testing/eval_support.h"

namespace {

class EvaluateTest : public ::testing::Test {
protected:
    Board board;
    EvalCache cache;
    EvalBreakdown terms;

    int eval_fen(const char* fen) {
        board_from_fen(board, fen);
        const int value = evaluate_breakdown(board, cache, terms);
        EXPECT_EQ(value, evaluate_position(board, cache)) << fen;
        return value;
    }
};

TEST_F(EvaluateTest, StartPositionIsZeroForEitherSide) {
    EXPECT_EQ(eval_fen(START_FEN), 0);
    // Two bishops x two diagonals x 10, two rooks x 10, the queen's three lines x 5.
    EXPECT_EQ(terms.slider_opening[WHITE], -75);
    EXPECT_EQ(terms.slider_opening[BLACK], 75);
    EXPECT_EQ(eval_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"), 0);
}

struct TermCase {
    const char* what;
    const char* fen;
    int white_slider_opening, white_slider_endgame, white_shut;
};

TEST_F(EvaluateTest, SliderAndShutRookTerms) {
    const TermCase cases[] = {
        {"rook behind own pawn", "4k3/p7/8/8/8/8/P7/R3K3 w - - 0 1", -10, -20, 0},
        {"rook behind enemy pawn only", "4k3/p7/8/8/8/8/8/R3K3 w - - 0 1", 0, 0, 0},
        {"walk passes over a black knight", "4k3/8/4P3/4n3/8/8/8/4RK2 w - - 0 1", -10, -20, 0},
        {"pawn behind the rook does not count", "4k3/8/8/8/8/4R3/4P3/5K2 w - - 0 1", 0, 0, 0},
        {"bishop, both forward diagonals", "4k3/8/8/8/8/1P1P4/2B5/4K3 w - - 0 1", -20, -40, 0},
        {"bishop, one pawn per diagonal counts once", "4k3/8/8/5P2/4P3/8/2B5/4K3 w - - 0 1", -10, -20, 0},
        {"queen, three forward lines", "4k3/8/8/8/8/2PPP3/3Q4/4K3 w - - 0 1", -15, -30, 0},
        {"king g1 rook h1", "4k3/8/8/8/8/8/8/6KR w - - 0 1", 0, 0, -50},
        {"king f1 rook g1", "4k3/8/8/8/8/8/8/5KR1 w - - 0 1", 0, 0, -50},
        {"king e1 rook h1 is not shut in", "4k3/8/8/8/8/8/8/4K2R w - - 0 1", 0, 0, 0},
    };
    for (const TermCase& c : cases) {
        eval_fen(c.fen);
        EXPECT_EQ(terms.slider_opening[WHITE], c.white_slider_opening) << c.what;
        EXPECT_EQ(terms.slider_endgame[WHITE], c.white_slider_endgame) << c.what;
        EXPECT_EQ(terms.shut_rook_opening[WHITE], c.white_shut) << c.what;
        EXPECT_EQ(terms.slider_opening[BLACK], 0) << c.what;
        EXPECT_EQ(terms.shut_rook_opening[BLACK], 0) << c.what;
    }
}

struct ValueCase {
    const char* what;
    const char* fen;
    int value;
};

TEST_F(EvaluateTest, WorkedValues) {
    const ValueCase cases[] = {
        // Phase 256: the endgame value alone, 100 + 29 (pawn structure) + 0 (kings cancel).
        {"kings and a pawn, white to move", "4k3/8/8/4P3/8/8/8/4K3 w - - 0 1", 129},
        {"kings and a pawn, black to move", "4k3/8/8/4P3/8/8/8/4K3 b - - 0 1", -129},
        // Phase 235: ((21 x 501) + 235 x 525) / 256.
        {"rook h1, king e1", "4k3/8/8/8/8/8/8/4K2R w - - 0 1", 523},
        // King g1 adds 50/10 and the shut-in rook costs 50 in the opening:
        // ((21 x 481) + 235 x 505) / 256.
        {"rook h1 shut in by king g1", "4k3/8/8/8/8/8/8/6KR w - - 0 1", 503},
        {"rook h1 shut in by king g1, black to move", "4k3/8/8/8/8/8/8/6KR b - - 0 1", -503},
    };
    for (const ValueCase& c : cases) EXPECT_EQ(eval_fen(c.fen), c.value) << c.what;
}

TEST_F(EvaluateTest, BlendFollowsPhase) {
    eval_fen("4k3/pppp4/8/8/8/8/PPPP4/4K3 w - - 0 1");
    EXPECT_EQ(terms.phase, 256);
    EXPECT_EQ(terms.value, terms.endgame);
    eval_fen(START_FEN);
    EXPECT_EQ(terms.phase, 0);
    eval_fen("r1bqk2r/ppp2ppp/2n2n2/3pp3/1b1PP3/2N2N2/PPP2PPP/R1BQKB1R w KQkq - 0 1");
    EXPECT_EQ(terms.opening, terms.material_opening + terms.pst_opening + terms.pawn_opening +
                                 terms.slider_opening[WHITE] + terms.slider_opening[BLACK] +
                                 terms.shut_rook_opening[WHITE] + terms.shut_rook_opening[BLACK]);
    EXPECT_EQ(terms.endgame, terms.material_endgame + terms.pst_endgame + terms.pawn_endgame +
                                 terms.slider_endgame[WHITE] + terms.slider_endgame[BLACK]);
}

// The piece terms cannot reach the mate range on a real board, so the sums
// are forced out of range on a copy to show the clamp.
TEST_F(EvaluateTest, ClampedOffTheMateRange) {
    board_from_fen(board, "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    board.opening_sum = 40000;
    board.endgame_sum = 40000;
    EXPECT_EQ(evaluate_position(board, cache), SCORE_MATE_LIMIT);
    board.side = BLACK;
    EXPECT_EQ(evaluate_position(board, cache), -SCORE_MATE_LIMIT);
}

// Every term is symmetric: a position and its colour-mirrored twin (other
// side to move) have the same value. Also the breakdown agrees with the fast path.
TEST_F(EvaluateTest, MirroredTwinHasTheSameValue) {
    TestRandom random{2024};
    static Board mirrored;
    int positions = 0;
#ifdef KORVEL_SANITIZED
    const int games = 3;
#else
    const int games = 12;
#endif
    for (const char* fen : PLAYOUT_FENS) {
        for (int game = 0; game < games; game++) {
            random_playout(fen, random, 160, [&](const Board& b) {
                mirror_board(b, mirrored);
                const int value = evaluate_position(b, cache);
                ASSERT_EQ(value, evaluate_position(mirrored, cache));
                EvalBreakdown t;
                ASSERT_EQ(evaluate_breakdown(b, cache, t), value);
                positions++;
            });
        }
    }
    EXPECT_GT(positions, 1000);
}

}  // namespace
