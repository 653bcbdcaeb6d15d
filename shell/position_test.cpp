// The "position" command and move text: flags from the board, the FEN part,
// tokens that stop the move list, and the bounded key history of long games.
#include "shell/position.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "attack/attack_tables.h"
#include "board/fen.h"
#include "board/keys.h"
#include "board/make_move.h"
#include "board/move_text.h"
#include "eval/pst.h"
#include "shell/options.h"
#include "testing/board_support.h"
#include "testing/test_environment.h"

namespace {

struct PositionCommand : ::testing::Test {};

Board reference;
// The position the commands set, kept from test to test as the engine keeps it.
Board game_board;

// The board reached by playing the moves directly.
const Board& played(const char* fen, std::initializer_list<int> moves) {
    board_from_fen(reference, fen);
    for (int m : moves) {
        UndoRecord undo;
        make_move(reference, undo, m);
    }
    return reference;
}

}  // namespace

TEST_F(PositionCommand, StartPositionAndMoves) {
    position_command(game_board, "position startpos moves e2e4 e7e5 g1f3");
    const Board& expected =
        played(START_FEN, {mv("e2", "e4", MOVE_DOUBLE_STEP), mv("e7", "e5", MOVE_DOUBLE_STEP), mv("g1", "f3")});
    EXPECT_TRUE(same_board(game_board, expected));
    EXPECT_EQ(game_board.side, BLACK);
    EXPECT_EQ(game_board.history_size, 3);
    EXPECT_TRUE(board_is_consistent(game_board));

    // Without "fen " any word gives the start position; without "moves " nothing is played.
    for (const char* line : {"position startpos", "position", "position anything at all", "position startpos moves "}) {
        position_command(game_board, line);
        EXPECT_TRUE(same_board(game_board, played(START_FEN, {}))) << line;
    }
}

TEST_F(PositionCommand, FenEndsBeforeMoves) {
    position_command(game_board, "position fen 4k3/8/8/8/8/8/8/4K2R w K - 7 40 moves e1g1 e8d8");
    const char* fen = "4k3/8/8/8/8/8/8/4K2R w K - 7 40";
    EXPECT_TRUE(same_board(game_board, played(fen, {mv("e1", "g1", MOVE_CASTLE), mv("e8", "d8")})));
    EXPECT_EQ(game_board.squares[sq("f1")], WHITE_ROOK);

    position_command(game_board, "position fen 4k3/8/8/8/8/8/8/4K2R b K - 7 40");
    EXPECT_TRUE(same_board(game_board, played("4k3/8/8/8/8/8/8/4K2R b K - 7 40", {})));
}

// With UCI_Chess960 the FEN's castling field is read as Chess960's and
// castling is king takes own rook; switched off again, as before.
TEST_F(PositionCommand, Chess960OptionSetsTheCastlingRules) {
    position_command(game_board, "position fen rk4r1/8/8/8/8/8/8/RK4R1 w GAga - 0 1 moves b1a1 b8g8", true);
    static Board expected;
    board_from_fen(expected, "rk4r1/8/8/8/8/8/8/RK4R1 w GAga - 0 1", true);
    UndoRecord undo;
    make_move(expected, undo, mv("b1", "a1", MOVE_CASTLE));
    EXPECT_TRUE(same_board(game_board, expected));  // b8g8 is no castling: d8 is attacked
    EXPECT_EQ(game_board.squares[sq("c1")], WHITE_KING);
    EXPECT_EQ(game_board.squares[sq("d1")], WHITE_ROOK);
    position_command(game_board, "position startpos moves g1f3 g8f6 g2g3 g7g6 f1g2 f8g7 e1h1 e8h8", true);
    EXPECT_EQ(game_board.squares[sq("g1")], WHITE_KING);
    EXPECT_EQ(game_board.squares[sq("g8")], BLACK_KING);
    EXPECT_TRUE(game_board.chess960);

    position_command(game_board, "position startpos moves g1f3 g8f6 g2g3 g7g6 f1g2 f8g7 e1g1 e8g8", false);
    EXPECT_EQ(game_board.squares[sq("g1")], WHITE_KING);
    EXPECT_EQ(game_board.squares[sq("g8")], BLACK_KING);
    EXPECT_FALSE(game_board.chess960);
}

TEST_F(PositionCommand, BadFenIsFatal) {
    EXPECT_DEATH(position_command(game_board, "position fen 4k3/8/8/8/8/8/8/4K2 w - - 0 1"),
                 "^board_from_fen\\(\\): bad FEN \\(pos=19\\)\n$");
    // The FEN is cut at the blank before "moves ": here it ends after the placement.
    EXPECT_DEATH(position_command(game_board, "position fen 4k3/8/8/8/8/8/8/4K3 moves e1e2"),
                 "^board_from_fen\\(\\): bad FEN \\(pos=19\\)\n$");
}

// Every token must be a legal move of the position it is played in; at the
// first one that is not, the rest of the line is ignored.
TEST_F(PositionCommand, StopsAtTheFirstTokenThatIsNotALegalMove) {
    const Board after_e4 = played(START_FEN, {mv("e2", "e4", MOVE_DOUBLE_STEP)});
    const char* lines[] = {
        "position startpos moves e2e4 e7",          // too short, at the end of the line
        "position startpos moves e2e4 e7 e5",       // too short
        "position startpos moves e2e4 e7e5x d2d4",  // not a promotion letter
        "position startpos moves e2e4 E7E5 d2d4",   // upper case
        "position startpos moves e2e4 e7e9 d2d4",   // no such square
        "position startpos moves e2e4 e2e3 d2d4",   // no piece of the side to move
        "position startpos moves e2e4 e7e5e7e5",    // too long
        "position startpos moves e2e4 --",          // the null move is no move of the game
        "position startpos moves e2e4 a1a1",
        "position startpos moves e2e4 e8e7 d7d5",  // own pawn on e7
    };
    for (const char* line : lines) {
        position_command(game_board, line);
        EXPECT_TRUE(same_board(game_board, after_e4)) << line;
        EXPECT_TRUE(board_is_consistent(game_board)) << line;
    }
}

// Legal-looking texts that the rules forbid stop the list just the same.
TEST_F(PositionCommand, IllegalMovesStopTheList) {
    const char* fen = "r3k2r/8/8/8/3pP3/8/8/R3K2R b KQkq e3 0 1";
    const struct {
        const char* moves;
        int played;  // how many of the leading moves are played
    } cases[] = {
        {"d4e3 e1g1", 2},
        {"e8d7 e1g1 e8c8", 2},       // no king on e8 any more
        {"d4d3 e1e2", 1},            // the king walks into the pawn's attack
        {"d4d3 e4e5 d3d2 e1d2", 4},  // but it may take the checking pawn
        {"h8f8 e1g1", 1},            // castling across the attacked f1
        {"h8f8 e1c1", 2},
        {"a8a1 e1g1", 1},                 // castling out of check
        {"e8f8 e4e5 d4e3", 2},            // the en passant chance has gone
        {"e8e7 e1e2 e7e8 e2e1 e8g8", 4},  // the king came back, the rights did not
    };
    for (const auto& c : cases) {
        const std::string line = std::string("position fen ") + fen + " moves " + c.moves;
        position_command(game_board, line.c_str());
        EXPECT_EQ(game_board.history_size, c.played) << c.moves;
        EXPECT_TRUE(board_is_consistent(game_board)) << c.moves;
    }
}

TEST_F(PositionCommand, ToleratesBlanksAndLineEnds) {
    const Board expected = played(START_FEN, {mv("e2", "e4", MOVE_DOUBLE_STEP), mv("c7", "c5", MOVE_DOUBLE_STEP)});
    for (const char* line : {"position startpos moves e2e4 c7c5", "position startpos moves   e2e4  c7c5  ",
                             "position startpos moves e2e4 c7c5\r"}) {
        position_command(game_board, line);
        EXPECT_TRUE(same_board(game_board, expected)) << line;
    }
}

// A game longer than the key history keeps its most recent keys, enough for
// every repetition the test can find, and the half-move counter stays capped.
TEST_F(PositionCommand, LongGamesKeepTheHistoryBounded) {
    std::string line = "position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1 moves";
    const char* cycle[] = {" e1e2", " e8e7", " e2e1", " e7e8"};
    const int plies = 3 * KEY_HISTORY_CAPACITY + 5;
    for (int i = 0; i < plies; i++) line += cycle[i % 4];
    position_command(game_board, line.c_str());

    EXPECT_TRUE(board_is_consistent(game_board));
    EXPECT_LE(game_board.history_size, KEY_HISTORY_CAPACITY - 256);
    EXPECT_GE(game_board.history_size, FIFTY_COUNT_LIMIT);
    EXPECT_EQ(game_board.fifty_count, FIFTY_COUNT_LIMIT);
    // The last keys are those of the last positions: the cycle repeats every four plies.
    const Board& expected = played("4k3/8/8/8/8/8/8/4K3 w - - 0 1", {mv("e1", "e2")});
    EXPECT_EQ(game_board.key, expected.key);  // 3 * 4096 + 5 plies: one step into the cycle
    for (int back = 4; back <= 64; back += 4)
        EXPECT_EQ(game_board.key_history[game_board.history_size - back], game_board.key) << back;
    EXPECT_NE(game_board.key_history[game_board.history_size - 2], game_board.key);
}

TEST_F(PositionCommand, MoveFromTextTakesFlagsFromTheBoard) {
    static Board board;
    const struct {
        const char* fen;
        const char* text;
        int move;
    } cases[] = {
        {START_FEN, "e2e4", mv("e2", "e4", MOVE_DOUBLE_STEP)},
        {START_FEN, "e2e3", mv("e2", "e3")},
        {START_FEN, "g1f3", mv("g1", "f3")},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", mv("e1", "g1", MOVE_CASTLE)},
        {"4k3/8/8/8/8/8/8/4R1K1 w - - 0 1", "e1g1", mv("e1", "g1")},  // a rook on e1
        {"r3k3/8/8/8/8/8/8/4K3 b q - 0 1", "e8c8", mv("e8", "c8", MOVE_CASTLE)},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", mv("e5", "d6", MOVE_EN_PASSANT)},
        {"4k3/8/3p4/4P3/8/8/8/4K3 w - - 0 1", "e5d6", mv("e5", "d6")},
        {"4k3/8/8/8/3p4/8/4P3/4K3 b - - 0 1", "d4d3", mv("d4", "d3")},
        {"8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e7e8q", mv("e7", "e8", MOVE_PROMOTE_QUEEN)},
        {"8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e7e8n", mv("e7", "e8", MOVE_PROMOTE_KNIGHT)},
        {"8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e7e8Q", MOVE_NONE},
        {"8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e7e8k", MOVE_NONE},
        {"8/8/8/8/8/8/k3p3/4K3 b - - 0 1", "e2e1r", mv("e2", "e1", MOVE_PROMOTE_ROOK)},
        {START_FEN, "e2e4 ", MOVE_NONE},
        {START_FEN, "e2e", MOVE_NONE},
        {START_FEN, "", MOVE_NONE},
        {START_FEN, "i2e4", MOVE_NONE},
        {START_FEN, "e0e4", MOVE_NONE},
        {START_FEN, "e2e4qrest", mv("e2", "e4", MOVE_DOUBLE_STEP | MOVE_PROMOTE_QUEEN)},  // five characters read
    };
    for (const auto& c : cases) {
        board_from_fen(board, c.fen);
        EXPECT_EQ(move_from_text(c.text, board), c.move) << c.fen << " " << c.text;
    }
}

TEST_F(PositionCommand, MoveText) {
    char text[6];
    const struct {
        int move;
        const char* text;
    } cases[] = {
        {mv("e2", "e4", MOVE_DOUBLE_STEP), "e2e4"},
        {mv("e1", "g1", MOVE_CASTLE), "e1g1"},
        {mv("e5", "d6", MOVE_EN_PASSANT), "e5d6"},
        {mv("a7", "a8", MOVE_PROMOTE_KNIGHT), "a7a8n"},
        {mv("h2", "h1", MOVE_PROMOTE_KNIGHT), "h2h1n"},
        {mv("b7", "a8", MOVE_PROMOTE_BISHOP), "b7a8b"},
        {mv("b2", "c1", MOVE_PROMOTE_ROOK), "b2c1r"},
        {mv("g7", "g8", MOVE_PROMOTE_QUEEN), "g7g8q"},
        {mv("h8", "a1"), "h8a1"},
        {MOVE_NULL, "--"},
        {MOVE_NONE, "a1a1"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(move_to_text(c.move, text, sizeof text));
        EXPECT_STREQ(text, c.text);
    }
    std::strcpy(text, "xyz");
    EXPECT_FALSE(move_to_text(mv("e2", "e4"), text, 5));
    EXPECT_STREQ(text, "xyz");

    char line[512];
    const Move moves[] = {static_cast<Move>(mv("e2", "e4")), static_cast<Move>(mv("e7", "e8", MOVE_PROMOTE_QUEEN)),
                          static_cast<Move>(MOVE_NULL), 0};
    ASSERT_TRUE(moves_to_text(moves, line, sizeof line));
    EXPECT_STREQ(line, "e2e4 e7e8q --");
    const Move none[] = {0};
    ASSERT_TRUE(moves_to_text(none, line, sizeof line));
    EXPECT_STREQ(line, "");
    std::strcpy(line, "xyz");
    EXPECT_FALSE(moves_to_text(moves, line, 511));
    EXPECT_STREQ(line, "xyz");

    // A list longer than the buffer holds is cut at a whole move, never overrun.
    static Move many[200];
    for (int i = 0; i < 199; i++) many[i] = static_cast<Move>(mv("a7", "a8", MOVE_PROMOTE_QUEEN));
    many[199] = 0;
    char big[520];
    std::memset(big, '#', sizeof big);
    ASSERT_TRUE(moves_to_text(many, big, 512));
    const std::size_t n = std::strlen(big);
    EXPECT_LT(n, 512u);
    EXPECT_EQ(n % 6, 5u);
    EXPECT_EQ(big[512], '#');
}
