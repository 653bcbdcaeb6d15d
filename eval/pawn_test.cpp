// Pawn-structure table: bonus tables, worked cases, antisymmetry, collisions.
#include "eval/pawn.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "testing/eval_support.h"

namespace {

// Each test gets a new table, zero-filled by its member initialisers and therefore empty. Tests
// that probe several positions share it between them, so later probes may find slots already
// taken.
class PawnTest : public ::testing::Test {
protected:
    Board board;
    PawnTable table;
};

TEST_F(PawnTest, RankBonusTables) {
    // At relative rank 4 the small table gives 5 + 20 * 9 / 25 = 12.2, rounded to 12. The two end
    // ranks stay 0, as no pawn stands there.
    EXPECT_EQ(RANK_BONUS_SMALL, (std::array<int, 8>{0, 5, 6, 8, 12, 18, 25, 0}));
    EXPECT_EQ(RANK_BONUS_MEDIUM, (std::array<int, 8>{0, 10, 12, 16, 24, 36, 50, 0}));
    EXPECT_EQ(RANK_BONUS_LARGE, (std::array<int, 8>{0, 20, 23, 33, 49, 71, 100, 0}));
}

struct PawnCase {
    const char* what;
    const char* fen;
    int opening, endgame;
};

// In the d4 e3 case, e3 is backward and opposed (-8, -10) and d4 is a candidate (+8, +16). Black's
// e5 is isolated and opposed (-10, -20), and subtracting it gives (10, 26).
TEST_F(PawnTest, WorkedCases) {
    const PawnCase cases[] = {
        {"start position", START_FEN, 0, 0},
        {"lone passer e5: isolated, unopposed, passed", "4k3/8/8/4P3/8/8/8/4K3 w - - 0 1", 4, 29},
        {"e2 e3: doubled, both isolated, only e3 passed", "4k3/8/8/8/8/4P3/4P3/4K3 w - - 0 1", -38, -37},
        {"d4 e3 against e5: backward e3, candidate d4", "4k3/8/8/4p3/3P4/4P3/8/4K3 w - - 0 1", 10, 26},
        {"c3 against d4: isolated pair and a lever", "4k3/8/8/8/3p4/2P5/8/4K3 w - - 0 1", 10, 0},
        {"lone black passer e2", "4k3/8/8/8/8/8/4p3/K7 w - - 0 1", -30, -80},
        // d3 is backward and unopposed (-16, -10) and passed (+12, +23);
        // c4 is passed (+16, +33).
        {"c4 d3: unopposed backward passer", "4k3/8/8/8/2P5/3P4/8/4K3 w - - 0 1", 12, 46},
    };
    for (const PawnCase& c : cases) {
        board_from_fen(board, c.fen);
        // Starting from 1 exposes an output that is never written, which a start of 0 would hide
        // in the start position.
        int opening = 1, endgame = 1;
        pawn_compute(board, opening, endgame);
        EXPECT_EQ(opening, c.opening) << c.what;
        EXPECT_EQ(endgame, c.endgame) << c.what;
        pawn_probe_squares(table, board, opening, endgame);
        EXPECT_EQ(opening, c.opening) << c.what << " (probe)";
        EXPECT_EQ(endgame, c.endgame) << c.what << " (probe)";
    }
}

// Pawn values are White minus Black and ignore the side to move, so mirroring the colours must
// negate both.
TEST_F(PawnTest, AntisymmetricUnderColourMirror) {
    TestRandom random{777};
    static Board mirrored;
    for (const char* fen : PLAYOUT_FENS) {
        for (int game = 0; game < 4; game++) {
            random_playout(fen, random, 120, [&](const Board& b) {
                mirror_board(b, mirrored);
                int o = 0, e = 0, mo = 0, me = 0;
                pawn_compute(b, o, e);
                pawn_compute(mirrored, mo, me);
                ASSERT_EQ(o, -mo);
                ASSERT_EQ(e, -me);
            });
        }
    }
}

// One white and one black pawn on every pair of squares: 2304 structures in
// 4096 slots, so many slots are shared.
TEST_F(PawnTest, ProbeAfterSlotTakenByAnotherKey) {
    std::map<int, std::vector<std::pair<int, int>>> by_slot;
    static Board b;
    // The board is cleared first and its derived state, including the pawn key, is built last from
    // the finished squares. The corner kings never meet the pawns, which stay off the first and
    // last ranks.
    auto setup = [&](int white_sq, int black_sq) {
        board_empty(b);
        b.squares[SQ_A1] = WHITE_KING;
        b.squares[SQ_H8] = BLACK_KING;
        b.squares[white_sq] = WHITE_PAWN;
        b.squares[black_sq] = BLACK_PAWN;
        b.side = WHITE;
        board_init_from_squares(b);
    };
    for (int w = 8; w < 56; w++) {
        for (int k = 8; k < 56; k++) {
            if (k == w) continue;
            setup(SQUARE_FROM_64[w], SQUARE_FROM_64[k]);
            // Must use the same low key bits as pawn_probe_squares, or the groups would not be
            // real slot collisions.
            by_slot[static_cast<int>(b.pawn_key & (PAWN_TABLE_SIZE - 1))].push_back({w, k});
        }
    }
    int collisions = 0;
    for (const auto& [slot, pairs] : by_slot) {
        if (pairs.size() < 2) continue;
        collisions++;
        // Pairs with different keys evict one another, and the second round returns to keys whose
        // entries have since been overwritten. A probe that skipped the key check would return the
        // previous pair's values.
        for (int round = 0; round < 2; round++) {
            for (auto [w, k] : pairs) {
                setup(SQUARE_FROM_64[w], SQUARE_FROM_64[k]);
                int o = 0, e = 0, po = 0, pe = 0;
                pawn_compute(b, o, e);
                pawn_probe_squares(table, b, po, pe);
                ASSERT_EQ(po, o);
                ASSERT_EQ(pe, e);
            }
        }
    }
    // Shows that slots were really shared, since without collisions the loop above would check
    // nothing.
    EXPECT_GT(collisions, 100);
}

}  // namespace
