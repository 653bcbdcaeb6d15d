// Legality, gives-check and stop-at-first cases on small positions, and the
// exact legality test for moves from outside.
#include "movegen/legality.h"

#include "attack/attack_info.h"
#include "board/move_text.h"
#include "movegen/evasions.h"
#include "movegen/generate.h"
#include "movegen/legal_move.h"
#include "testing/movegen_support.h"

namespace {

TEST(Legality, PseudoMoveLegalCases) {
    struct Case {
        const char* fen;
        const char* move;
        bool legal;
    };
    const Case cases[] = {
        // En passant removing two pawns from the king's rank.
        {"8/8/8/KPp4r/8/8/8/6k1 w - c6 0 1", "b5c6", false},
        {"8/8/8/KPp5/7r/8/8/6k1 w - c6 0 1", "b5c6", true},
        // A pinned rook moves along its file only; a pinned knight not at all.
        {"4r2k/8/8/8/8/8/4R3/4K3 w - - 0 1", "e2e5", true},
        {"4r2k/8/8/8/8/8/4R3/4K3 w - - 0 1", "e2e8", true},
        {"4r2k/8/8/8/8/8/4R3/4K3 w - - 0 1", "e2d2", false},
        {"4r2k/8/8/8/8/8/4N3/4K3 w - - 0 1", "e2c3", false},
        // Two pieces between: the bishop may leave the file.
        {"4r2k/8/8/4n3/8/8/4B3/4K3 w - - 0 1", "e2d3", true},
        // King steps onto a pawn's or a line's attack; castling onto g1 attacked.
        {"7k/8/8/8/8/3p4/8/4K3 w - - 0 1", "e1e2", false},
        {"7k/8/8/8/8/3p4/8/4K3 w - - 0 1", "e1f2", true},
        {"3r3k/8/8/8/8/8/8/4K3 w - - 0 1", "e1d2", false},
        {"6rk/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", false},
        {"7k/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", true},
        // Only a FEN can make the captured pawn the sole mask of a line.
        {"4k3/4b3/8/2pP4/8/K7/8/8 w - c6 0 1", "d5c6", false},
        {"4k3/8/8/2pP4/8/K7/8/8 w - c6 0 1", "d5c6", true},
    };
    for (const Case& c : cases) {
        auto board = board_of(c.fen);
        const Board before = *board;
        AttackInfo info;
        compute_attack_info(info, *board);
        ASSERT_EQ(info.checker_count, 0) << c.fen;
        const int move = move_from_text(c.move, *board);
        EXPECT_EQ(pseudo_move_legal(*board, move, info), c.legal) << c.fen << " " << c.move;
        EXPECT_EQ(move_is_legal(*board, move), c.legal) << c.fen << " " << c.move;
        EXPECT_TRUE(same_board(before, *board));
    }
}

TEST(Legality, GivesCheckCases) {
    struct Case {
        const char* fen;
        const char* move;
        bool check;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4KN2 w - - 0 1", "f1g3", false},
        {"4k3/8/8/8/8/8/8/4KN2 w - - 0 1", "f1d2", false},
        {"4k3/8/8/8/6N1/8/8/4K3 w - - 0 1", "g4f6", true},
        // Any knight move off the file uncovers the rook; a pawn push does not.
        {"4k3/8/8/8/4N3/8/8/4RK2 w - - 0 1", "e4d2", true},
        {"4k3/8/8/8/4N3/8/8/4RK2 w - - 0 1", "e4c5", true},
        {"4k3/8/8/8/8/8/4P3/4RK2 w - - 0 1", "e2e3", false},
        {"4k3/8/8/8/8/8/4P3/4RK2 w - - 0 1", "e2e4", false},
        // A king masking its own bishop checks by leaving the diagonal only.
        {"7k/8/8/8/8/2K5/8/B7 w - - 0 1", "c3d3", true},
        {"7k/8/8/8/8/2K5/8/B7 w - - 0 1", "c3d4", false},
        // A slider checks only through empty cells, read before the move.
        {"4k3/8/4p3/8/8/8/8/R3K3 w - - 0 1", "a1a8", true},
        {"4k3/4p3/8/8/8/8/8/3RK3 w - - 0 1", "d1e2", false},
        // Special moves are made: castling, en passant, promotion.
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", true},
        {"8/8/8/RPp4k/8/8/8/K7 w - c6 0 1", "b5c6", true},
        {"3k4/1P6/8/8/8/8/8/K7 w - - 0 1", "b7b8q", true},
        {"3k4/1P6/8/8/8/8/8/K7 w - - 0 1", "b7b8n", false},
        {"2k5/1P6/8/8/8/8/8/K7 w - - 0 1", "b7b8n", false},
        {"8/1P1k4/8/8/8/8/8/K7 w - - 0 1", "b7b8n", true},
    };
    for (const Case& c : cases) {
        auto board = board_of(c.fen);
        const Board before = *board;
        const int move = move_from_text(c.move, *board);
        EXPECT_EQ(gives_check(*board, move), c.check) << c.fen << " " << c.move;
        EXPECT_TRUE(same_board(before, *board));
    }
}

TEST(Legality, EvasionStopAtFirst) {
    struct Case {
        const char* fen;
        bool has_reply;
    };
    const Case cases[] = {
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", false},  // back-rank mate
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", false},     // supported queen
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", false},
        {"R5k1/5ppp/8/8/1b6/8/8/6K1 b - - 0 1", true},  // the bishop interposes
        {"R5k1/6pp/8/8/8/8/8/6K1 b - - 0 1", true},     // the king steps to f7
        {"4k3/8/8/8/8/8/4q3/4K3 w - - 0 1", true},      // takes the queen
    };
    for (const Case& c : cases) {
        auto board = board_of(c.fen);
        AttackInfo info;
        compute_attack_info(info, *board);
        ASSERT_NE(info.checker_count, 0) << c.fen;
        MoveList list;
        EXPECT_EQ(gen_check_evasions(*board, list, info, true), c.has_reply) << c.fen;
        EXPECT_EQ(list.count, 0) << c.fen;
        EXPECT_FALSE(gen_check_evasions(*board, list, info, false)) << c.fen;
        EXPECT_EQ(list.count != 0, c.has_reply) << c.fen;
    }
}

TEST(Legality, FiltersKeepOrderScoresAndBoard) {
    auto board = board_of("4r2k/8/8/8/8/8/4R3/4K3 w - - 0 1");
    MoveList list;
    gen_pseudo_legal(*board, list);
    for (int i = 0; i < list.count; i++) list.scores[i] = static_cast<std::int16_t>(100 + i);
    AttackInfo info;
    compute_attack_info(info, *board);
    MoveList fast = list, made = list;
    const Board before = *board;
    filter_legal(fast, *board, info);
    filter_legal_by_making(made, *board);
    EXPECT_TRUE(same_board(before, *board));
    EXPECT_EQ(list_text(fast), "e1d1 e1f1 e1d2 e1f2 e2e3 e2e4 e2e5 e2e6 e2e7 e2e8");
    EXPECT_EQ(list_text(made), list_text(fast));
    for (int i = 0; i < fast.count; i++) {
        int original = 0;
        while (list.moves[original] != fast.moves[i]) original++;
        EXPECT_EQ(fast.scores[i], list.scores[original]);
        EXPECT_EQ(made.scores[i], list.scores[original]);
    }

    // No legal move at all: the filter leaves an empty list.
    auto stalemate = board_of("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    gen_pseudo_legal(*stalemate, list);
    filter_legal_by_making(list, *stalemate);
    EXPECT_EQ(list.count, 0);
}

TEST(Legality, MoveFromOutsideMustBeLegal) {
    struct Case {
        const char* fen;
        const char* move;
        bool legal;
    };
    const Case cases[] = {
        {START_FEN, "e2e4", true},
        {START_FEN, "e2e5", false},
        {START_FEN, "g1f3", true},
        {START_FEN, "e1g1", false},
        {START_FEN, "e7e5", false},  // not the side to move
        {START_FEN, "a1a1", false},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", true},
        {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", "e1g1", false},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1c1", false},
        {"4k3/4r3/8/8/8/8/8/4K2R w K - 0 1", "e1g1", false},  // out of check only
        {"4k3/4r3/8/8/8/8/8/4K2R w K - 0 1", "e1f1", true},
        {"4k3/4r3/8/8/8/8/8/4K2R w K - 0 1", "h1h2", false},
        {"4k3/4r3/8/8/8/8/8/4K2R w K - 0 1", "h1e1", false},
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", true},
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8", false},
        {"8/8/8/3Pp3/5K2/8/8/7k w - e6 0 1", "d5e6", true},
        {"8/8/8/3Pp3/5K2/8/8/7k w - e6 0 1", "d5d6", false},
        // The capture of the checking pawn would uncover the bishop (a FEN-only position).
        {"4k3/4b3/8/2pP4/1K6/8/8/8 w - c6 0 1", "d5c6", false},
    };
    for (const Case& c : cases) {
        auto board = board_of(c.fen);
        const Board before = *board;
        EXPECT_EQ(move_is_legal(*board, move_from_text(c.move, *board)), c.legal) << c.fen << " " << c.move;
        EXPECT_TRUE(same_board(before, *board));
    }
    auto board = board_of(START_FEN);
    EXPECT_FALSE(move_is_legal(*board, MOVE_NONE));
    EXPECT_FALSE(move_is_legal(*board, MOVE_NULL));
}

}  // namespace
