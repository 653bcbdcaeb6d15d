// Chess960 on the board: castling fields of X-FEN and Shredder-FEN, the text
// written back, castling as king takes own rook, the rights a move ends, and
// standard chess read the same with the Chess960 rules on.
#include <gtest/gtest.h>

#include <string>

#include "board/board.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "board/move_text.h"
#include "testing/board_support.h"
#include "testing/test_environment.h"

namespace {

struct Chess960Fen {
    const char* fen;
    const char* same;     // another text of the same position
    const char* written;  // castling field as board_to_fen writes it
    int rights;
    const char* rooks[4];  // castling rooks by right, "" without the right
};

const Chess960Fen FENS[] = {
    {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1",
     "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1",
     "KQkq",
     15,
     {"h1", "f1", "h8", "f8"}},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", START_FEN, "KQkq", 15, {"h1", "a1", "h8", "a8"}},
    // Inner rooks need their file; the outermost may have either letter.
    {"2r1kr2/8/8/8/8/8/8/RR2K1RR w GBfc - 0 1",
     "2r1kr2/8/8/8/8/8/8/RR2K1RR w BGkq - 0 1",
     "GBkq",
     15,
     {"g1", "b1", "f8", "c8"}},
    // Rights without their rook, or with the king off the back rank, are dropped.
    {"4k3/8/8/8/8/8/8/R3K3 w KQkq - 0 1", "4k3/8/8/8/8/8/8/R3K3 w AKk - 0 1", "Q", 2, {"", "a1", "", ""}},
    {"r7/4k3/8/8/8/8/8/4K2R w Hah - 0 1", "r7/4k3/8/8/8/8/8/4K2R w K - 0 1", "K", 1, {"h1", "", "", ""}},
    {"4rk2/8/8/8/8/8/8/4RKR1 w Gge - 0 1", "4rk2/8/8/8/8/8/8/4RKR1 w Kq - 0 1", "Kq", 9, {"g1", "", "", "e8"}},
    // Any order; a file letter on the king's own file names no rook.
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w ahAH - 0 1", START_FEN, "KQkq", 15, {"h1", "a1", "h8", "a8"}},
    {"4k3/8/8/8/8/8/8/R3K2R w EA - 0 1", "4k3/8/8/8/8/8/8/R3K2R w Q - 0 1", "Q", 2, {"", "a1", "", ""}},
    // A king on file a or h keeps the right to its one wing, as set up.
    {"4k3/8/8/8/8/8/8/KR6 w B - 0 1", "4k3/8/8/8/8/8/8/KR6 w K - 0 1", "K", 1, {"b1", "", "", ""}},
    {"6rk/8/8/8/8/8/8/4K3 b Gg - 0 1", "6rk/8/8/8/8/8/8/4K3 b q - 0 1", "q", 8, {"", "", "", "g8"}},
    {"rk5r/8/8/8/8/8/8/R5KR w Hkq - 0 1", "rk5r/8/8/8/8/8/8/R5KR w Kha - 0 1", "Kkq", 13, {"h1", "", "h8", "a8"}},
};

TEST(Chess960, CastlingFieldsOfBothFormsReadToOneBoardAndWriteBack) {
    for (const Chess960Fen& c : FENS) {
        auto board = board_of(c.fen, true);
        auto same = board_of(c.same, true);
        EXPECT_TRUE(*board == *same) << c.fen << " / " << c.same;
        EXPECT_TRUE(board->chess960);
        EXPECT_TRUE(board_is_consistent(*board)) << c.fen;
        EXPECT_EQ(board->castle_rights, c.rights) << c.fen;
        for (int i = 0; i < 4; i++) {
            if (c.rooks[i][0] == '\0') continue;
            EXPECT_EQ(board->castlings[i].rook_from, sq(c.rooks[i])) << c.fen << " right " << i;
            // Castling is written as the king taking its rook.
            EXPECT_EQ(move_text(board->castlings[i].move),
                      move_text(make_move_code(board->castlings[i].king_from, sq(c.rooks[i]))))
                << c.fen;
        }
        const std::string written = board_to_fen(*board, 1);
        EXPECT_EQ(written.substr(written.find(' ', written.find(' ') + 1) + 1).substr(0, std::string(c.written).size()),
                  c.written)
            << written;
        EXPECT_TRUE(*board_of(written.c_str(), true) == *board) << written;
    }
}

// The key uses the four castling numbers by side, so a standard position has
// the same key, rights and cells under either rule; only the move text differs.
TEST(Chess960, StandardPositionsKeepTheirKeys) {
    const char* fens[] = {
        START_FEN,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k3/8/8/8/8/8/8/4K2R b Kq - 5 20",
    };
    for (const char* fen : fens) {
        auto standard = board_of(fen);
        auto chess960 = board_of(fen, true);
        EXPECT_EQ(chess960->key, standard->key) << fen;
        EXPECT_EQ(chess960->castle_rights, standard->castle_rights) << fen;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(chess960->castle_mask), BOARD_CELLS),
                  std::string(reinterpret_cast<const char*>(standard->castle_mask), BOARD_CELLS))
            << fen;
        EXPECT_EQ(board_to_fen(*chess960, 1), board_to_fen(*standard, 1));
        EXPECT_FALSE(standard->chess960);
    }
    auto standard = board_of(START_FEN);
    auto chess960 = board_of(START_FEN, true);
    EXPECT_EQ(move_text(standard->castlings[0].move), "e1g1");
    EXPECT_EQ(move_text(chess960->castlings[0].move), "e1h1");
    EXPECT_EQ(move_text(chess960->castlings[3].move), "e8a8");
}

TEST(Chess960, MoveTextReadsCastlingAsKingTakesRook) {
    const struct {
        const char* fen;
        bool chess960;
        const char* text;
        int move;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", true, "e1h1", mv("e1", "h1", MOVE_CASTLE)},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", true, "e1g1", mv("e1", "g1")},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", false, "e1g1", mv("e1", "g1", MOVE_CASTLE)},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", false, "e1h1", mv("e1", "h1")},
        {"4rk2/8/8/8/8/8/8/4RKR1 w G - 0 1", true, "f1g1", mv("f1", "g1", MOVE_CASTLE)},
        {"4rk2/8/8/8/8/8/8/4RKR1 w G - 0 1", true, "f1e1", mv("f1", "e1", MOVE_CASTLE)},  // no right: not legal
        {"rk4r1/8/8/8/8/8/8/RK4R1 b GAga - 0 1", true, "b8a8", mv("b8", "a8", MOVE_CASTLE)},
    };
    for (const auto& c : cases) {
        auto board = board_of(c.fen, c.chess960);
        EXPECT_EQ(move_from_text(c.text, *board), c.move) << c.fen << " " << c.text;
    }
}

// King and rook may stand on each other's target or stay where they are;
// every castling leaves a consistent record with both on their targets and
// the key key_after predicts, and unmaking it restores the record exactly.
TEST(Chess960, CastlingMovesKingAndRookAndUnmakes) {
    const struct {
        const char* fen;
        const char* move;
        const char* king;
        const char* rook;
        int rights_after;
    } cases[] = {
        {"4rk2/8/8/8/8/8/8/4RKR1 w G - 0 1", "f1g1", "g1", "f1", 0},  // on each other's targets
        {"rk4r1/8/8/8/8/8/8/RK4R1 w GAga - 0 1", "b1a1", "c1", "d1", 12},
        {"r5kr/8/8/8/8/8/8/R5KR w HAha - 0 1", "g1h1", "g1", "f1", 12},  // the king stays
        {"r5kr/8/8/8/8/8/8/R5KR b HAha - 0 1", "g8a8", "c8", "d8", 3},
        {"4k3/8/8/8/8/8/8/2R2KR1 w GC - 0 1", "f1c1", "c1", "d1", 0},  // the king lands on the rook
        {"4k3/8/8/8/8/8/8/4RK1R w E - 0 1", "f1e1", "c1", "d1", 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", "g1", "f1", 12},
    };
    for (const auto& c : cases) {
        auto board = board_of(c.fen, true);
        const Board before = *board;
        const int move = move_from_text(c.move, *board);
        ASSERT_TRUE(move_is_castle(move)) << c.fen << " " << c.move;
        const std::uint64_t predicted = key_after(*board, move);
        UndoRecord undo;
        make_move(*board, undo, move);
        EXPECT_TRUE(board_is_consistent(*board)) << c.fen;
        EXPECT_EQ(board->key, predicted) << c.fen;
        const int colour = before.side;
        EXPECT_EQ(board->squares[sq(c.king)], KING_FLAG | colour) << c.fen;
        EXPECT_EQ(board->squares[sq(c.rook)], ROOK_FLAG | colour) << c.fen;
        EXPECT_EQ(board->castle_rights, c.rights_after) << c.fen;
        unmake_move(*board, move, undo);
        EXPECT_TRUE(same_board(before, *board)) << c.fen;
    }
}

// A right ends when its king moves, its rook moves or its rook is taken, and
// only that right.
TEST(Chess960, RightsEndWithTheirKingOrRook) {
    const struct {
        const char* fen;
        const char* move;
        int rights_after;
    } cases[] = {
        {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1", "g1g8", 2 | 8},      // rook moves, rook taken
        {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1", "b1b8", 1 | 4},      // the long rooks
        {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1", "e1d1", 4 | 8},      // the king
        {"1r2k1r1/8/8/8/8/8/8/RR2K1R1 w GBgb - 0 1", "a1a2", 15},         // not a castling rook
        {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1", "g1g2", 2 | 4 | 8},  // the short rook
    };
    for (const auto& c : cases) {
        auto board = board_of(c.fen, true);
        UndoRecord undo;
        make_move(*board, undo, move_from_text(c.move, *board));
        EXPECT_EQ(board->castle_rights, c.rights_after) << c.fen << " " << c.move;
        EXPECT_TRUE(board_is_consistent(*board)) << c.fen << " " << c.move;
    }
}

// With the Chess960 rules off, a file-letter field is refused as before.
TEST(Chess960DeathTest, StandardReadingRefusesFileLetters) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static Board board;
    EXPECT_DEATH(board_from_fen(board, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1"),
                 "board_from_fen\\(\\): bad FEN \\(pos=46\\)");
}

// A colour castles at most once on each wing, so a field that names a wing
// twice is malformed and refused at the letter that does, as the standard
// reading refuses "KQkqK". The first row is the fuzzer's find: accepted
// before, with the black long right named twice.
TEST(Chess960DeathTest, FieldsNamingAWingTwiceAreRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* fen;
        int pos;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQqq - 0 1", 49},  // a letter repeated
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAhaH - 0 1", 50},
        {"4k3/8/8/8/8/8/8/R3K3 w AQ - 0 1", 24},          // both letters name a1
        {"4k3/8/8/8/8/8/8/R3K2R w KH - 0 1", 25},         // both name h1
        {"2r1kr2/8/8/8/8/8/8/RR2K1RR w ABGH - 0 1", 30},  // two long rooks
        // With the king off its back rank a letter has no wing, yet it
        // still comes once, and a colour has two at most.
        {"4k3/8/8/8/8/8/4K3/R6R w AA - 0 1", 25},
        {"4k3/8/8/8/8/8/4K3/R6R w ABC - 0 1", 26},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQx - 0 1", 48},  // no castling letter
    };
    static Board board;
    for (const auto& c : cases) {
        const std::string message = "board_from_fen\\(\\): bad FEN \\(pos=" + std::to_string(c.pos) + "\\)";
        EXPECT_DEATH(board_from_fen(board, c.fen, true), message) << c.fen;
    }
    // The standard reading refuses the fuzzer's find at the same letter.
    EXPECT_DEATH(board_from_fen(board, cases[0].fen), "bad FEN \\(pos=49\\)");
}

}  // namespace
