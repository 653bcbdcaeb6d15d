// The order of output of every generator, on small positions where the order
// can be read off, and the bound on the size of a move list.
#include "movegen/generate.h"

#include <algorithm>

#include "attack/attack_info.h"
#include "movegen/evasions.h"
#include "movegen/legality.h"
#include "movegen/perft.h"
#include "movegen/quiet_checks.h"
#include "testing/movegen_support.h"

namespace {

enum class Generator { PSEUDO_LEGAL, TACTICAL, EVASIONS, QUIET_CHECKS };

std::string generate(Generator generator, const char* fen) {
    auto board = board_of(fen);
    MoveList list;
    list.count = 0;
    AttackInfo info;
    switch (generator) {
        case Generator::PSEUDO_LEGAL:
            gen_pseudo_legal(*board, list);
            break;
        case Generator::TACTICAL:
            gen_tactical(*board, list);
            gen_en_passant(*board, list);
            break;
        case Generator::EVASIONS:
            compute_attack_info(info, *board);
            gen_check_evasions(*board, list, info, false);
            break;
        case Generator::QUIET_CHECKS:
            gen_checking_quiets(list, *board);
            break;
    }
    return list_text(list);
}

TEST(Generate, OrderOfOutput) {
    using G = Generator;
    struct Case {
        G generator;
        const char* fen;
        const char* moves;
    };
    const Case cases[] = {
        {G::PSEUDO_LEGAL, START_FEN,
         "b1a3 b1c3 g1f3 g1h3 a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 h2h3 h2h4"},
        // Each direction gives its quiet moves nearest first, then its capture.
        {G::PSEUDO_LEGAL, "7k/8/8/8/3R4/8/8/K7 w - - 0 1",
         "a1b1 a1a2 a1b2 d4d3 d4d2 d4d1 d4c4 d4b4 d4a4 d4e4 d4f4 d4g4 d4h4 d4d5 d4d6 d4d7 d4d8"},
        {G::PSEUDO_LEGAL, "7k/8/3p4/8/1p1Q4/8/8/K7 w - - 0 1",
         "a1b1 a1a2 a1b2 d4c3 d4b2 d4d3 d4d2 d4d1 d4e3 d4f2 d4g1 d4c4 d4b4 d4e4 d4f4 d4g4 d4h4 d4c5 d4b6 d4a7 "
         "d4d5 d4d6 d4e5 d4f6 d4g7 d4h8"},
        // Captures towards the a-file first, then the push; promotions Q N R B.
        {G::PSEUDO_LEGAL, "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1",
         "e1d1 e1f1 e1d2 e1e2 e1f2 b7a8q b7a8n b7a8r b7a8b b7b8q b7b8n b7b8r b7b8b"},
        {G::TACTICAL, "rn2k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8q b7a8n b7a8r b7a8b"},
        {G::TACTICAL, "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8q b7a8n b7a8r b7a8b b7b8q b7b8n b7b8r b7b8b"},
        {G::TACTICAL, "4k3/8/4P3/8/8/8/8/4K3 w - - 0 1", ""},
        {G::TACTICAL, "k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q e7e8n e7e8r e7e8b"},
        {G::TACTICAL, "4k3/8/8/8/8/8/1p6/R3K3 b - - 0 1", "b2a1q b2a1n b2a1r b2a1b b2b1q b2b1n b2b1r b2b1b"},
        // A blocked pawn on its second rank has no pushes at all.
        {G::PSEUDO_LEGAL, "4k3/8/8/8/8/4n3/4P3/K7 w - - 0 1", "a1b1 a1a2 a1b2"},
        {G::PSEUDO_LEGAL, "4k3/8/8/8/8/8/8/N3K3 w - - 0 1", "e1d1 e1f1 e1d2 e1e2 e1f2 a1c2 a1b3"},
        // En passant after the piece moves, the a-file side first.
        {G::PSEUDO_LEGAL, "4k3/8/8/3PpP2/8/8/8/4K3 w - e6 0 1", "e1d1 e1f1 e1d2 e1e2 e1f2 d5d6 f5f6 d5e6 f5e6"},
        {G::TACTICAL, "4k3/8/8/3PpP2/8/8/8/4K3 w - e6 0 1", "d5e6 f5e6"},
        {G::TACTICAL, "4k3/8/8/8/3pPp2/8/8/4K3 b - e3 0 1", "d4e3 f4e3"},
        // Castling last, king side first; b1 may be attacked, f1 may not.
        {G::PSEUDO_LEGAL, "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1",
         "e1d1 e1f1 e1d2 e1e2 e1f2 a1b1 a1c1 a1d1 a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8 h1g1 h1f1 h1h2 h1h3 h1h4 "
         "h1h5 h1h6 h1h7 h1h8 e1g1 e1c1"},
        {G::PSEUDO_LEGAL, "1r2k3/8/8/8/8/8/8/4K2R w K - 0 1",
         "e1d1 e1f1 e1d2 e1e2 e1f2 h1g1 h1f1 h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 h1h8 e1g1"},
        {G::PSEUDO_LEGAL, "6r1/4k3/8/8/8/8/8/4K2R w K - 0 1",
         "e1d1 e1f1 e1d2 e1e2 e1f2 h1g1 h1f1 h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 h1h8 e1g1"},
        {G::PSEUDO_LEGAL, "5r2/4k3/8/8/8/8/8/4K2R w K - 0 1",
         "e1d1 e1f1 e1d2 e1e2 e1f2 h1g1 h1f1 h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 h1h8"},
        {G::PSEUDO_LEGAL, "1r2k3/8/8/8/8/8/8/R3K3 w Q - 0 1",
         "e1d1 e1f1 e1d2 e1e2 e1f2 a1b1 a1c1 a1d1 a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8 e1c1"},
        {G::PSEUDO_LEGAL, "4k3/8/8/8/8/8/8/RN2K3 w Q - 0 1",
         "e1d1 e1f1 e1d2 e1e2 e1f2 a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8 b1d2 b1a3 b1c3"},
        // Evasions: king steps, captures by pieces then pawns then en passant,
        // then interpositions from the king outwards, pieces before pawns.
        {G::EVASIONS, "4k3/8/8/8/8/8/8/r3K3 w - - 0 1", "e1d2 e1e2 e1f2"},
        {G::EVASIONS, "4k3/8/8/q7/8/8/1PP5/1NB1K3 w - - 0 1", "e1d1 e1f1 e1e2 e1f2 b1d2 c1d2 b1c3 c2c3 b2b4"},
        {G::EVASIONS, "4k3/8/8/8/8/8/4q3/4K3 w - - 0 1", "e1e2"},
        {G::EVASIONS, "4k3/8/8/8/8/3n4/1N6/4K3 w - - 0 1", "e1d1 e1f1 e1d2 e1e2 b2d3"},
        {G::EVASIONS, "R7/7k/8/8/8/3n4/8/r3K3 w - - 0 1", "e1d2 e1e2"},  // double check: the king alone
        {G::EVASIONS, "8/8/8/3Pp3/5K2/8/8/7k w - e6 0 1", "f4e3 f4f3 f4g3 f4e4 f4g4 f4e5 f4f5 f4g5 d5e6"},
        {G::EVASIONS, "r3k3/1P6/8/8/8/8/8/K7 w - - 0 1", "a1b1 a1b2 b7a8q b7a8n b7a8r b7a8b"},
        {G::EVASIONS, "r6K/4P3/8/8/8/8/8/k7 w - - 0 1", "h8g7 h8h7 e7e8q e7e8n e7e8r e7e8b"},
        // Three checkers: no step along any checking line, the third one's included.
        {G::EVASIONS, "4r2k/7b/8/8/r3K3/8/8/8 w - - 0 1", "e4f3 e4d5"},
        // Quiet checks: run order, castlings last.
        {G::QUIET_CHECKS, "4k3/8/8/8/4N3/8/8/4RK2 w - - 0 1", "e4d2 e4f2 e4c3 e4g3 e4c5 e4g5 e4d6 e4f6"},
        {G::QUIET_CHECKS, "8/7k/8/8/8/3P4/8/1B2K3 w - - 0 1", "d3d4"},
        {G::QUIET_CHECKS, "4k3/8/8/8/4P3/8/8/4RK2 w - - 0 1", ""},
        {G::QUIET_CHECKS, "8/8/8/5k2/8/8/4P3/K7 w - - 0 1", "e2e4"},
        {G::QUIET_CHECKS, "8/8/8/8/5k2/8/4P3/K7 w - - 0 1", "e2e3"},
        {G::QUIET_CHECKS, "8/6P1/8/8/8/8/8/K5k1 w - - 0 1", ""},
        {G::QUIET_CHECKS, "5k2/8/8/8/8/8/8/4K2R w K - 0 1", "h1f1 h1h8 e1g1"},
        {G::QUIET_CHECKS, "k7/8/8/8/8/8/8/4K2R w K - 0 1", "h1h8"},
        {G::QUIET_CHECKS, "4k3/8/8/8/8/8/4K3/4R3 w - - 0 1", "e2d1 e2f1 e2d2 e2f2 e2d3 e2f3"},
        // Steps onto attacked squares are left to the legality test.
        {G::QUIET_CHECKS, "4k3/8/8/8/8/r7/4K3/4R3 w - - 0 1", "e2d1 e2f1 e2d2 e2f2 e2d3 e2f3"},
        {G::QUIET_CHECKS, "7k/8/8/8/8/8/P6P/K7 w - - 0 1", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(generate(c.generator, c.fen), c.moves) << c.fen;
}

// Crowded positions a FEN can give. The move list bound: a colour has at most
// 15 pieces besides its king, none reaches more than a queen's 27 squares (a
// pawn gives at most 3 x 4 promotions), so 15 x 27 + 8 king steps + 2
// castlings = 415 < 512. Fifteen queens placed for the most moves (found by a
// search outside the engine) reach 247.
TEST(Generate, ContrivedPositionsFitTheLists) {
    auto board = board_of("1K2QQ1Q/2Q5/Q5Q1/3Q4/1Q4QQ/4Q2k/2Q4Q/Q4Q2 w - - 0 1");
    MoveList list;
    gen_pseudo_legal(*board, list);
    EXPECT_EQ(list.count, 247);
    EXPECT_LE(list.count, MOVE_LIST_CAPACITY);
    std::vector<int> moves = list_moves(list);
    std::sort(moves.begin(), moves.end());
    EXPECT_EQ(std::adjacent_find(moves.begin(), moves.end()), moves.end());
    AttackInfo info;
    compute_attack_info(info, *board);
    MoveList legal = list;
    filter_legal_by_making(legal, *board);
    MoveList fast = list;
    filter_legal(fast, *board, info);
    EXPECT_EQ(list_text(fast), list_text(legal));
    EXPECT_GT(legal.count, 200);

    // Fifteen enemy sliders aimed at the king through blockers.
    auto pinned = board_of("r7/r4k2/r7/r3b3/r2b4/r1b5/PB6/KNrrrrrr w - - 0 1");
    compute_attack_info(info, *pinned);
    EXPECT_EQ(info.checker_count, 0);
    EXPECT_EQ(info.pinner_count, 15);
    EXPECT_EQ(info.pinner_squares[15], 0);
    EXPECT_EQ(info.pinner_dirs[15], 0);
    MoveList reference;
    gen_pseudo_legal(*pinned, reference);
    MoveList kept = reference;
    filter_legal(kept, *pinned, info);
    filter_legal_by_making(reference, *pinned);
    EXPECT_EQ(list_text(kept), list_text(reference));

    // Fifteen checkers: eight knights and seven defended queens.
    auto checked = board_of("k7/8/3n1n2/2nqq1n1/3qKq2/2nqqqn1/3n1n2/8 w - - 0 1");
    compute_attack_info(info, *checked);
    EXPECT_EQ(info.checker_count, 15);
    EXPECT_EQ(info.checker_squares[15], 0);
    MoveList evasions;
    EXPECT_FALSE(gen_check_evasions(*checked, evasions, info, false));
    EXPECT_EQ(evasions.count, 0);
    EXPECT_FALSE(gen_check_evasions(*checked, evasions, info, true));
}

}  // namespace
