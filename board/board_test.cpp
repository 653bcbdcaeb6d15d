// Board set-up from FEN: runs, counts, state, sums, keys, the error positions,
// the positions the record cannot hold or that must be normalised, and the
// text written back.
#include "board/board.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/fen.h"
#include "board/keys.h"
#include "testing/board_support.h"
#include "testing/test_environment.h"

namespace {

Board board;  // large (its key history): kept off the stack

std::vector<int> run_of(const Board& b, int colour) {
    return std::vector<int>(b.piece_list + b.list_start[colour], b.piece_list + b.list_end[colour]);
}

std::vector<int> squares_of(std::initializer_list<const char*> names) {
    std::vector<int> out;
    for (const char* n : names) out.push_back(sq(n));
    return out;
}

}  // namespace

TEST(BoardFromFen, StartPosition) {
    board_from_fen(board, START_FEN);
    EXPECT_EQ(run_of(board, WHITE), squares_of({"e1", "a1", "b1", "c1", "d1", "f1", "g1", "h1", "a2", "b2", "c2", "d2",
                                                "e2", "f2", "g2", "h2"}));
    EXPECT_EQ(run_of(board, BLACK), squares_of({"e8", "a7", "b7", "c7", "d7", "e7", "f7", "g7", "h7", "a8", "b8", "c8",
                                                "d8", "f8", "g8", "h8"}));
    EXPECT_EQ(board.list_start[WHITE], 0);
    EXPECT_EQ(board.list_end[WHITE], 16);
    EXPECT_EQ(board.list_start[BLACK], 17);
    EXPECT_EQ(board.list_end[BLACK], 33);
    const int counts[12] = {8, 8, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1};
    for (int i = 0; i < 12; i++) EXPECT_EQ(board.piece_count[i], counts[i]) << i;
    EXPECT_EQ(board.side, WHITE);
    EXPECT_EQ(board.castle_rights, 15);
    EXPECT_EQ(board.ep_square, 0);
    EXPECT_EQ(board.fifty_count, 0);
    EXPECT_EQ(board.history_size, 0);
    EXPECT_EQ(board.opening_sum, 0);
    EXPECT_EQ(board.endgame_sum, 0);
    EXPECT_EQ(board.key, 0x463B96181691FC9CULL);
    EXPECT_TRUE(board_is_consistent(board));
}

TEST(BoardFromFen, FieldsAndCounters) {
    // A real double step: e2-e4 with black to move, so e3 is kept.
    board_from_fen(board, "4k3/8/8/8/4P3/8/8/4K3 b - e3 5 20");
    EXPECT_EQ(board.ep_square, 72);
    EXPECT_EQ(board.fifty_count, 5);
    EXPECT_EQ(board.history_size, 5);
    for (int i = 0; i < 5; i++) EXPECT_EQ(board.key_history[i], 0u);
    EXPECT_EQ(board.key, compute_key(board));
    EXPECT_TRUE(board_is_consistent(board));

    board_from_fen(board, "4k3/8/8/8/4P3/8/8/4K3 b - e3");
    EXPECT_EQ(board.ep_square, 72);
    EXPECT_EQ(board.fifty_count, 0);

    const struct {
        const char* fen;
        int rights;
    } castling[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 15},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", CASTLE_WHITE_SHORT | CASTLE_BLACK_LONG},
        {"r3k2r/8/8/8/8/8/8/R3K2R w  - 0 1", 0},  // an empty field: the blank comes at once
        {"r3k2r/8/8/8/8/8/8/R3K2R b - - 0 1", 0},
    };
    for (const auto& c : castling) {
        board_from_fen(board, c.fen);
        EXPECT_EQ(board.castle_rights, c.rights) << c.fen;
    }
}

TEST(BoardFromFen, KeysFromScratch) {
    board_from_fen(board, "8/8/8/8/8/8/8/K6k w - - 0 1");
    EXPECT_EQ(board.pawn_key, 0u);
    EXPECT_EQ(board.key, RANDOM64[64 * INDEX_WHITE_KING + 0] ^ RANDOM64[64 * INDEX_BLACK_KING + 7] ^ side_key());
    EXPECT_EQ(board.material_key, RANDOM64[16 * INDEX_WHITE_KING] ^ RANDOM64[16 * INDEX_BLACK_KING]);

    // The en passant file enters the key whether or not a capture is possible.
    board_from_fen(board, "4k3/8/8/8/4P3/8/8/4K3 b - - 0 1");
    const std::uint64_t without = board.key;
    board_from_fen(board, "4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1");
    EXPECT_EQ(board.key, without ^ RANDOM64[RANDOM_EN_PASSANT + 4]);
}

// Rights without their king and rook at home are dropped; an en passant
// square no double step can have produced is read as "-".
TEST(BoardFromFen, NormalisesImpossibleState) {
    const struct {
        const char* fen;
        int rights;
        int ep;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 15, 0},
        {"r3k3/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 15 & ~CASTLE_BLACK_SHORT, 0},
        {"4k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1", CASTLE_BLACK_SHORT, 0},
        {"r3k2r/8/8/8/8/8/8/1R2K2R w KQkq - 0 1", 15 & ~CASTLE_WHITE_LONG, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2N w KQkq - 0 1", 15 & ~CASTLE_WHITE_SHORT, 0},
        {"r2k3r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", CASTLE_WHITE_SHORT | CASTLE_WHITE_LONG, 0},
        // en passant after black's d7-d5: kept
        {"4k3/8/8/3p4/8/8/8/4K3 w - d6 0 1", 0, sq("d6")},
        // wrong rank for the side to move
        {"4k3/8/8/3p4/8/8/8/4K3 b - d6 0 1", 0, 0},
        {"4k3/8/8/8/3P4/8/8/4K3 w - d3 0 1", 0, 0},
        // no pawn in front of it, or a pawn of the wrong colour
        {"4k3/8/8/8/8/8/8/4K3 w - d6 0 1", 0, 0},
        {"4k3/8/8/3P4/8/8/8/4K3 w - d6 0 1", 0, 0},
        // the square or the one behind it occupied
        {"4k3/8/3n4/3p4/8/8/8/4K3 w - d6 0 1", 0, 0},
        {"4k3/3n4/8/3p4/8/8/8/4K3 w - d6 0 1", 0, 0},
        {"4k3/8/8/8/3P4/8/3N4/4K3 b - d3 0 1", 0, 0},
        {"4k3/8/8/8/3P4/8/8/4K3 b - d3 0 1", 0, sq("d3")},
    };
    for (const auto& c : cases) {
        board_from_fen(board, c.fen);
        EXPECT_EQ(board.castle_rights, c.rights) << c.fen;
        EXPECT_EQ(board.ep_square, c.ep) << c.fen;
        EXPECT_TRUE(board_is_consistent(board)) << c.fen;
    }
}

// The half-move field is held at FIFTY_COUNT_LIMIT: still a fifty-move draw,
// and never a history longer than the record or an overflowing number.
TEST(BoardFromFen, HugeHalfMoveFieldIsCapped) {
    const struct {
        const char* counter;
        int expected;
    } cases[] = {
        {"100", 100},
        {"101", 101},
        {"999", 999},
        {"1000", FIFTY_COUNT_LIMIT},
        {"1001", FIFTY_COUNT_LIMIT},
        {"5000", FIFTY_COUNT_LIMIT},
        {"99999999999999999999999999", FIFTY_COUNT_LIMIT},
        {"007", 7},
    };
    for (const auto& c : cases) {
        const std::string fen = std::string("4k3/8/8/8/8/8/8/4K2R w K - ") + c.counter + " 80";
        board_from_fen(board, fen.c_str());
        EXPECT_EQ(board.fifty_count, c.expected) << c.counter;
        EXPECT_EQ(board.history_size, c.expected) << c.counter;
        if (c.expected > 100) {
            EXPECT_GT(board.fifty_count, 100) << "no longer a fifty-move draw";
        }
    }
    // A minus sign is no digit: the field is not read at all.
    board_from_fen(board, "4k3/8/8/8/8/8/8/4K2R w K - -5 80");
    EXPECT_EQ(board.fifty_count, 0);
}

// Every malformed or unrepresentable FEN ends the process with its position.
TEST(BoardFromFenDeathTest, ErrorPositions) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* fen;
        int pos;
    } cases[] = {
        {"8/8/8/8/8/8/8/8", 15},                                           // empty placement, no blank
        {"pppp5/8/8/8/8/8/8/8 w - - 0 1", 4},                              // file count 9
        {"ppp5p/8/8/8/8/8/8/8 w - - 0 1", 4},                              // "/" expected
        {"ppppppp/8/8/8/8/8/8/8 w - - 0 1", 7},                            // seven files then "/"
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", 43},               // text ends after placement
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR_w KQkq - 0 1", 43},  // no blank
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", 44},  // side
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", 45},             // blank after side
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR wKQkq - 0 1", 45},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w kK - 0 1", 47},     // rights out of order
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkqK - 0 1", 50},  // a right twice
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w -- - 0 1", 47},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq", 50},         // text ends at rights
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq i3 0 1", 51},  // ep file
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e9 0 1", 52},  // ep rank
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq ", 51},        // ep missing
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1", 42},   // no such piece letter
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1", 42},    // rank 1 short
        {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 18},   // digit 9
        {"rnbqkbnr/pppppppp/0/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 18},   // digit 0
        {"", 0},
        // Positions the record cannot hold: error at the end of the placement.
        {"8/8/8/8/8/8/8/4K3 w - - 0 1", 17},                                // black has no king
        {"4k3/8/8/8/8/8/8/8 w - - 0 1", 17},                                // white has no king
        {"4k3/8/8/8/8/8/8/3KK3 w - - 0 1", 20},                             // two white kings
        {"3kk3/8/8/8/8/8/8/4K3 w - - 0 1", 20},                             // two black kings
        {"rnbqkbnr/pppppppp/8/8/8/P7/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 44},  // 17 white pieces
        {"rnbqkbnr/pppppppp/p7/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 44},  // 17 black pieces
    };
    for (const auto& c : cases) {
        const std::string message = "board_from_fen\\(\\): bad FEN \\(pos=" + std::to_string(c.pos) + "\\)\n";
        EXPECT_DEATH(board_from_fen(board, c.fen), "^" + message + "$") << c.fen;
    }
}

TEST(BoardFromFen, AcceptsTheLimitsOfTheRecord) {
    const char* fens[] = {
        "QQQQQQQQ/QQQQQQQK/8/8/8/8/8/k7 w - - 0 1",                          // 16 white pieces
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/QNBQKBNR w KQkq - 0 1 garbage",  // trailing text ignored
        "k7/8/8/8/8/8/8/7K b - - 0",
    };
    for (const char* fen : fens) {
        board_from_fen(board, fen);
        EXPECT_TRUE(board_is_consistent(board)) << fen;
    }
    EXPECT_EQ(board.side, BLACK);
}

TEST(BoardFromFen, LengthBoundedText) {
    // Nothing past the given length is read: "w" outside the length is not seen.
    const char text[] = "4k3/8/8/8/8/8/8/4K3 w - - 0 1";
    board_from_fen_text(board, text, 27);
    EXPECT_EQ(board.side, WHITE);
    EXPECT_EQ(board.fifty_count, 0);
    EXPECT_DEATH(board_from_fen_text(board, text, 20), "pos=20");
}

// Writing is the inverse of reading: every field, en passant and castling
// included, comes back the same, and the move number is the caller's.
TEST(BoardToFen, ReadsBackToTheSameText) {
    const char* fens[] = {
        START_FEN,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 b - - 37 60",
        "r3k3/8/8/8/8/8/8/4K2R b Kq - 5 20",
    };
    for (const char* fen : fens) {
        board_from_fen(board, fen);
        const std::string text = fen;
        const int fullmove = std::stoi(text.substr(text.rfind(' ') + 1));
        EXPECT_EQ(board_to_fen(board, fullmove), text);
    }
}
