// Material table: worked cases, colour antisymmetry, probes after collisions.
#include "eval/material.h"

#include <gtest/gtest.h>

#include <map>

#include "testing/eval_support.h"

namespace {

class MaterialTest : public ::testing::Test {
protected:
    Board board;
    MaterialTable table;
};

struct MaterialCase {
    const char* fen;
    int phase, opening, endgame;
};

TEST_F(MaterialTest, WorkedCases) {
    const MaterialCase cases[] = {
        {START_FEN, 0, 0, 0},
        // Queen against rook with equal pawns: M = 14.
        {"3rk3/pppp4/8/8/8/8/PPPP4/3QK3 w - - 0 1", 198, 400, 400},
        // Bishop pair against bishop and knight: M = 12.
        {"2bnk3/8/8/8/8/8/8/2B1KB2 w - - 0 1", 206, 20, 40},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 256, 0, 0},
        // Two bishops on squares of one colour are a pair all the same.
        {"4k3/8/8/8/8/8/8/B1B1K3 b - - 0 1", 231, 620, 640},
        // More piece material than at the start still gives phase 0.
        {"qqqqkqqq/8/8/8/8/8/8/4K3 w - - 0 1", 0, -6300, -6300},
        {"4k3/pppppppp/8/8/8/8/8/4K3 w - - 0 1", 256, -800, -800},
    };
    for (const MaterialCase& c : cases) {
        board_from_fen(board, c.fen);
        MaterialEntry computed{}, probed{};
        material_compute(board, computed);
        material_probe(table, board, probed);
        EXPECT_EQ(computed.phase, c.phase) << c.fen;
        EXPECT_EQ(computed.opening, c.opening) << c.fen;
        EXPECT_EQ(computed.endgame, c.endgame) << c.fen;
        EXPECT_EQ(probed.phase, c.phase) << c.fen;
        EXPECT_EQ(probed.opening, c.opening) << c.fen;
        EXPECT_EQ(probed.endgame, c.endgame) << c.fen;
    }
}

TEST_F(MaterialTest, AntisymmetricUnderColourMirror) {
    TestRandom random{12345};
    static Board mirrored;
    int positions = 0;
    for (const char* fen : PLAYOUT_FENS) {
        for (int game = 0; game < 4; game++) {
            random_playout(fen, random, 120, [&](const Board& b) {
                mirror_board(b, mirrored);
                MaterialEntry e{}, m{};
                material_compute(b, e);
                material_compute(mirrored, m);
                ASSERT_EQ(e.phase, m.phase);
                ASSERT_EQ(e.opening, -m.opening);
                ASSERT_EQ(e.endgame, -m.endgame);
                positions++;
            });
        }
    }
    EXPECT_GT(positions, 1000);
}

// Material configurations by FEN; many of them share a slot of the 256.
TEST_F(MaterialTest, ProbeAfterSlotTakenByAnotherKey) {
    std::map<int, std::vector<std::string>> by_slot;
    for (int wp = 0; wp <= 8; wp++) {
        for (int bp = 0; bp <= 8; bp++) {
            for (int wn = 0; wn <= 2; wn++) {
                std::string rank2 = std::string(wp, 'P') + (wp < 8 ? std::to_string(8 - wp) : "");
                std::string rank7 = std::string(bp, 'p') + (bp < 8 ? std::to_string(8 - bp) : "");
                std::string rank1 = std::string(wn, 'N') + std::to_string(6 - wn) + "K1";
                std::string fen = "6k1/" + rank7 + "/8/8/8/8/" + rank2 + "/" + rank1 + " w - - 0 1";
                board_from_fen(board, fen.c_str());
                by_slot[static_cast<int>(board.material_key & (MATERIAL_TABLE_SIZE - 1))].push_back(fen);
            }
        }
    }
    int collisions = 0;
    for (const auto& [slot, fens] : by_slot) {
        if (fens.size() < 2) continue;
        collisions++;
        // Fill the slot with each key in turn, then probe every one again.
        for (int round = 0; round < 2; round++) {
            for (const std::string& fen : fens) {
                board_from_fen(board, fen.c_str());
                MaterialEntry computed{}, probed{};
                material_compute(board, computed);
                material_probe(table, board, probed);
                ASSERT_EQ(probed.phase, computed.phase) << fen;
                ASSERT_EQ(probed.opening, computed.opening) << fen;
                ASSERT_EQ(probed.endgame, computed.endgame) << fen;
            }
        }
    }
    EXPECT_GT(collisions, 0);
}

}  // namespace
