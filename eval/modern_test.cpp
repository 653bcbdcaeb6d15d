// Modern evaluation: the fast path agrees with its feature vector under any
// weights, cached and uncached; colour symmetry; worked feature counts.
#include "eval/modern.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/score.h"
#include "testing/eval_support.h"

namespace {

namespace P = modern_param;

// The test framework builds a new fixture for each test, so a test starts with an empty cache.
// Within one test the cache stays warm from position to position, while board and trace hold just
// the last position given to trace_fen.
class ModernTest : public ::testing::Test {
protected:
    // On the heap because the record is 16384 entries of 64 bytes, 1 MiB. make_unique
    // value-initialises it, which is the empty state the evaluation needs before its first probe.
    std::unique_ptr<ModernEvalCache> cache = std::make_unique<ModernEvalCache>();
    Board board;
    ModernTrace trace;

    // The coefficient of one weight, White minus Black, in whole counts.
    double coef(int index) const { return static_cast<double>(trace.coef[index]) / MODERN_UNIT; }
    // Loads a position and leaves its feature vector in trace for coef() to read. It also checks
    // that the traced value equals the cached evaluation, so each worked position doubles as an
    // agreement test.
    void trace_fen(const char* fen) {
        board_from_fen(board, fen);
        const int value = modern_trace(board, MODERN_WEIGHTS, trace);
        EXPECT_EQ(value, evaluate_modern(board, *cache)) << fen;
    }
};

// Weights drawn at random, so that a coefficient recorded under the wrong
// index, or a term the fast path adds but the trace misses, shows.
ModernParams random_params(TestRandom& random) {
    ModernParams params;
    for (Weight& w : params.w) {
        // The remainder is 0 to 400, so weights run from -200 to 200. The cast comes before the
        // subtraction so that the result can go negative.
        w.opening = static_cast<int>(random.next() % 401) - 200;
        w.endgame = static_cast<int>(random.next() % 401) - 200;
    }
    return params;
}

// Checks four routes to one value: the cached evaluation, the trace, the formula applied to the
// trace, and the colour-mirrored position. The mirror gives the same value, not its negative,
// because the score is taken from the side to move.
TEST_F(ModernTest, FastPathAgreesWithFeatureVectorAndMirror) {
    TestRandom random{77};
    static Board mirrored;
    const ModernParams params[2] = {MODERN_WEIGHTS, random_params(random)};
    // Each weight set needs its own cache. Entries are keyed by the pawns alone but hold pawn
    // terms already summed under the weights, so a shared cache would return sums made with the
    // other set.
    std::unique_ptr<ModernEvalCache> random_cache = std::make_unique<ModernEvalCache>();
    int positions = 0;
#ifdef KORVEL_SANITIZED
    const int games = 2;
#else
    const int games = 8;
#endif
    for (const char* fen : PLAYOUT_FENS) {
        for (int game = 0; game < games; game++) {
            random_playout(fen, random, 160, [&](const Board& b) {
                mirror_board(b, mirrored);
                for (int p = 0; p < 2; p++) {
                    ModernEvalCache& c = p == 0 ? *cache : *random_cache;
                    const int value = evaluate_modern_with(b, c, params[p]);
                    // This call must come before modern_value_from_trace, which reads the trace
                    // filled here. A failing assertion leaves just this call of the lambda, so the
                    // playout itself goes on.
                    ASSERT_EQ(modern_trace(b, params[p], trace), value);
                    ASSERT_EQ(modern_value_from_trace(trace, params[p]), value);
                    ASSERT_EQ(evaluate_modern_with(mirrored, c, params[p]), value);
                    ASSERT_LE(value, MODERN_SCORE_LIMIT);
                    ASSERT_GE(value, -MODERN_SCORE_LIMIT);
                }
                positions++;
            });
        }
    }
    // Guards against playouts that end early or never call back, which would let the test pass
    // with little or nothing checked.
    EXPECT_GT(positions, 1000);
}

// The fixture's cache carries pawn entries over from earlier positions, while the fresh one starts
// empty for each position. Equal values show that an entry read back gives the same terms as one
// just computed.
TEST_F(ModernTest, EmptyCacheGivesTheSameValueAsWarmCache) {
    TestRandom random{5};
    random_playout(PLAYOUT_FENS[1], random, 100, [&](const Board& b) {
        const int warm = evaluate_modern(b, *cache);
        std::unique_ptr<ModernEvalCache> fresh = std::make_unique<ModernEvalCache>();
        ASSERT_EQ(evaluate_modern(b, *fresh), warm);
        ASSERT_EQ(evaluate_modern(b, *fresh), warm);  // now a hit
    });
}

// Everything but the tempo cancels by symmetry. At phase 0 the formula gives tempo * 64 * 256 * 64
// / (256 * 64 * 64), exactly the opening weight. With Black to move the coefficient is -1 and the
// final negation restores the sign.
TEST_F(ModernTest, StartPositionIsTheTempoForEitherSide) {
    trace_fen(START_FEN);
    EXPECT_EQ(trace.phase, 0);
    EXPECT_EQ(evaluate_modern(board, *cache), MODERN_WEIGHTS.w[P::TEMPO].opening);
    trace_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
    EXPECT_EQ(evaluate_modern(board, *cache), MODERN_WEIGHTS.w[P::TEMPO].opening);
}

struct FeatureCase {
    const char* what;
    const char* fen;
    // First index of the weight's group plus an offset within it, such as a zero-based rank or a
    // number of reachable squares.
    int index;
    double coef;  // White minus Black
};

// Expected counts are differences: three white pawns against two give a material count of 1. Rank
// offsets start at zero, so a pawn on the sixth uses offset 5. King distance is the larger of the
// file and rank steps: from h8 to d6 that is 4.
TEST_F(ModernTest, WorkedFeatureCounts) {
    const FeatureCase cases[] = {
        {"material", "4k3/pp6/8/8/8/8/PPP5/RN2K3 w - - 0 1", P::MATERIAL + 0, 1},
        {"passed pawn on the sixth", "4k3/8/3P4/8/8/8/8/4K3 w - - 0 1", P::PASSED_RANK + 5, 1},
        {"a pawn on the next file stops it", "4k3/4p3/3P4/8/8/8/8/4K3 w - - 0 1", P::PASSED_RANK + 5, 0},
        {"only the front pawn of a pair is passed", "4k3/8/3P4/3P4/8/8/8/4K3 w - - 0 1", P::PASSED_RANK + 4, 0},
        {"doubled", "4k3/8/3P4/3P4/8/8/8/4K3 w - - 0 1", P::PAWN_DOUBLED, 1},
        {"isolated pawns, two against one", "4k3/p7/8/8/8/8/P1P5/4K3 w - - 0 1", P::PAWN_ISOLATED, 1},
        {"backward pawn", "4k3/8/8/2p5/4P3/3P4/8/4K3 w - - 0 1", P::PAWN_BACKWARD, 1},
        {"phalanx on the fourth", "4k3/8/8/8/3PP3/8/8/4K3 w - - 0 1", P::PAWN_CONNECTED + 3, 2},
        {"blocked passed pawn", "4k3/8/3n4/3P4/8/8/8/4K3 w - - 0 1", P::PASSED_BLOCKED + 4, 1},
        {"free path", "7k/8/8/3P4/8/8/8/K7 w - - 0 1", P::PASSED_FREE_PATH + 4, 1},
        {"enemy king distance to the stop square", "7k/8/8/3P4/8/8/8/K7 w - - 0 1", P::PASSED_ENEMY_KING + 4, 4},
        {"unstoppable against the lone king", "7k/8/8/1P6/8/8/8/K7 b - - 0 1", P::PASSED_UNSTOPPABLE, 1},
        {"caught by the king", "7k/8/8/5P2/8/8/8/K7 b - - 0 1", P::PASSED_UNSTOPPABLE, 0},
        {"rook on an open file", "4k3/p7/8/8/8/8/P7/3RK3 w - - 0 1", P::ROOK_OPEN_FILE, 1},
        {"rook on a semi-open file", "4k3/3p4/8/8/8/8/8/3RK3 w - - 0 1", P::ROOK_SEMI_OPEN_FILE, 1},
        {"rook on the seventh", "4k3/R7/8/8/8/8/8/4K3 w - - 0 1", P::ROOK_SEVENTH, 1},
        {"knight outpost", "4k3/8/1p6/3N4/2P5/8/8/4K3 w - - 0 1", P::KNIGHT_OUTPOST, 1},
        {"no outpost where a pawn can chase", "4k3/8/2p5/3N4/2P5/8/8/4K3 w - - 0 1", P::KNIGHT_OUTPOST, 0},
        {"knight in the corner, two squares", "4k3/8/8/8/8/8/8/N3K3 w - - 0 1", P::MOBILITY_KNIGHT + 2, 1},
        {"knight whose squares pawns guard", "4k3/8/8/8/2p1p3/8/3N4/4K3 w - - 0 1", P::MOBILITY_KNIGHT + 4, 1},
        {"bishop pair", "2b1k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", P::BISHOP_PAIR, 1},
        {"pawn attacks a knight", "4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", P::THREAT_BY_PAWN + 0, 1},
        {"hanging knight", "4k3/8/8/3n4/8/8/3R4/4K3 w - - 0 1", P::HANGING, 1},
        {"no shield pawn on three files", "4k3/pppppppp/8/8/8/8/8/6K1 w - - 0 1", P::KING_SHIELD + 0, 3},
        {"open files beside the king", "3k4/2ppp3/8/8/8/8/PP6/6K1 w - - 0 1", P::KING_OPEN_FILE, 3},
        {"tempo for Black", "4k3/8/8/8/8/8/8/4K3 b - - 0 1", P::TEMPO, -1},
        {"knight with three own pawns", "4k3/pp6/8/8/8/8/PPP5/1N2K3 w - - 0 1", P::IMBALANCE_KNIGHT_PAWNS, 3},
        {"knight defended by a pawn", "4k3/8/8/3N4/2P5/8/8/4K3 w - - 0 1", P::MINOR_DEFENDED, 1},
        {"rook behind its passed pawn", "4k3/8/8/3P4/8/8/8/3RK3 w - - 0 1", P::ROOK_BEHIND_PASSER, 1},
        {"rook in front of it", "3rk3/8/8/3P4/8/8/8/4K3 w - - 0 1", P::ROOK_BEHIND_PASSER, 0},
        {"space: 11 + 2 behind the pawn against 10", "4k3/8/8/8/3P4/8/8/4K3 w - - 0 1", P::SPACE, 3},
        {"king seven steps from the pawn, the other six", "4k3/8/8/8/8/8/P7/7K w - - 0 1", P::KING_PAWN_DISTANCE, 1},
    };
    for (const FeatureCase& c : cases) {
        trace_fen(c.fen);
        // Exact comparison of doubles holds here, since dividing an integer by 64 loses nothing in
        // binary.
        EXPECT_EQ(coef(c.index), c.coef) << c.what;
    }
}

TEST_F(ModernTest, KingAttacksCountOnlyWithHelp) {
    // One queen near the king: scaled by the one-attacker factor.
    trace_fen("6k1/5ppp/8/6Q1/8/8/8/6K1 w - - 0 1");
    // Saved now because the next trace_fen overwrites the trace. Black has no queen, so the
    // coefficient is White's alone.
    const double alone = coef(P::KING_ATTACK + 3);
    EXPECT_GT(alone, 0);
    // A knight joins: the queen's squares now count for more.
    trace_fen("6k1/5ppp/8/5NQ1/8/8/8/6K1 w - - 0 1");
    EXPECT_GT(coef(P::KING_ATTACK + 3), alone);
    EXPECT_GT(coef(P::KING_ATTACK + 0), 0);
}

// A scale of 0 wipes out the whole sum, tempo and material included, so the value is 0 under any
// weights. Bishops on opposite colours with level pawns get half scale, and a lone rook keeps the
// full one.
TEST_F(ModernTest, DrawishEndgamesAreScaled) {
    trace_fen("4k3/8/8/8/8/8/8/2N1K3 w - - 0 1");
    EXPECT_EQ(trace.scale, 0);
    EXPECT_EQ(evaluate_modern(board, *cache), 0);
    trace_fen("4k3/5p2/3b4/8/8/3B4/5P2/4K3 w - - 0 1");
    EXPECT_EQ(trace.scale, MODERN_SCALE_MAX / 2);
    trace_fen("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    EXPECT_EQ(trace.scale, MODERN_SCALE_MAX);
}

TEST_F(ModernTest, BreakdownAddsUpToTheValue) {
    board_from_fen(board, "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 1");
    ModernBreakdown terms;
    EXPECT_EQ(modern_breakdown(board, terms), evaluate_modern(board, *cache));
    double opening = 0, endgame = 0;
    for (int t = 0; t < TERM_COUNT; t++) {
        // Entry 0 of the colour index is unused, so the two colours are named rather than looped
        // over. White minus Black matches the returned value without a sign change because White
        // is to move in this position.
        opening += terms.opening[t][WHITE] - terms.opening[t][BLACK];
        endgame += terms.endgame[t][WHITE] - terms.endgame[t][BLACK];
    }
    const double phase = terms.phase;
    // The terms are already divided by MODERN_UNIT, so one factor of 64 drops out of the
    // evaluation's formula.
    const double blended = (opening * (256 - phase) + endgame * phase) * terms.scale / MODERN_SCALE_MAX / 256;
    // The engine truncates toward zero, so a blend of 33.9 is returned as 33. The tolerance of one
    // centipawn covers that.
    EXPECT_NEAR(blended, terms.value, 1.0);
}

// The multiplied line attacks equal the ray walk on every square under
// random occupancies, sparse and dense.
TEST(SquareSetsTest, LineAttacksByMultiplicationMatchTheRays) {
    TestRandom random{3};
    for (int trial = 0; trial < 3000; trial++) {
        // Two draws fill the high and low halves, setting about 32 squares. The next two lines
        // thin this to about 16 by AND or thicken it to about 48 by OR, each for a third of the
        // trials. The slider's own square is not masked out, so both methods must treat it alike.
        Bits occupied = (Bits{random.next()} << 32) | random.next();
        if (trial % 3 == 1) occupied &= (Bits{random.next()} << 32) | random.next();
        if (trial % 3 == 2) occupied |= (Bits{random.next()} << 32) | random.next();
        for (int s = 0; s < 64; s++) {
            ASSERT_EQ(bishop_attacks(s, occupied), bishop_attacks_by_rays(s, occupied)) << s << " " << occupied;
            ASSERT_EQ(rook_attacks(s, occupied), rook_attacks_by_rays(s, occupied)) << s << " " << occupied;
        }
    }
}

}  // namespace
