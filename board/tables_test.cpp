// The board's encoding tables held to what depends on them: the square
// numbering the keys and move codes use, the PolyGlot piece order and random
// numbers, and castling rights after every move of walks through positions
// where kings and rooks leave their squares and rooks are taken at home.
#include <gtest/gtest.h>

#include <string>

#include "board/board.h"
#include "board/fen.h"
#include "board/keys.h"
#include "board/make_move.h"
#include "movegen/legal_move.h"
#include "movegen/move_list.h"
#include "testing/board_support.h"
#include "testing/test_environment.h"

namespace {

std::string square_name(int file, int rank) { return {static_cast<char>('a' + file), static_cast<char>('1' + rank)}; }

// ---------------------------------------------------------------------------
// Squares: a1 is 0 and h8 is 63 in the 64-square numbering (the keys' and the
// move codes'), every other cell of the board is its edge, and each
// conversion comes back to where it started.

TEST(SquareTables, EveryConversionComesBack) {
    Board board;
    board_from_fen(board, "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    int playing_cells = 0;
    for (int cell = 0; cell < BOARD_CELLS; cell++) {
        const int s = SQUARE_TO_64[cell];
        EXPECT_EQ(s < 0, board.squares[cell] == EDGE) << cell;
        if (s < 0) {
            EXPECT_EQ(PROMOTION_SQUARE[cell], 0) << cell;
            continue;
        }
        playing_cells++;
        ASSERT_LT(s, 64) << cell;
        EXPECT_EQ(SQUARE_FROM_64[s], cell);
    }
    EXPECT_EQ(playing_cells, 64);

    for (int rank = 0; rank < 8; rank++) {
        for (int file = 0; file < 8; file++) {
            const int cell = square_at(file, rank);
            const std::string name = square_name(file, rank);
            EXPECT_EQ(SQUARE_TO_64[cell], 8 * rank + file) << name;
            EXPECT_EQ(file_of(cell), file) << name;
            EXPECT_EQ(rank_of(cell), rank) << name;
            EXPECT_EQ(sq(name.c_str()), cell) << name;
            EXPECT_EQ(PROMOTION_SQUARE[cell], rank == 0 || rank == 7 ? 1 : 0) << name;
        }
    }
}

// Every from-to pair with every flag: the move code gives both squares back,
// its text names them, and reading the text on a board with a piece on the
// from square gives a move between the same squares. a1d2, which no piece
// can play, is the null move's code and text.
TEST(SquareTables, MoveCodesAndTextComeBack) {
    const int flags[] = {0, MOVE_DOUBLE_STEP, MOVE_CASTLE, MOVE_EN_PASSANT, MOVE_PROMOTE_KNIGHT, MOVE_PROMOTE_QUEEN};
    for (int from = 0; from < 64; from++) {
        const int from_cell = SQUARE_FROM_64[from];
        const std::string from_name = square_name(from % 8, from / 8);
        for (int to = 0; to < 64; to++) {
            if (to == from || make_move_code(from_cell, SQUARE_FROM_64[to]) == MOVE_NULL) continue;
            const int to_cell = SQUARE_FROM_64[to];
            const std::string text = from_name + square_name(to % 8, to / 8);
            for (int flag : flags) {
                const int move = make_move_code(from_cell, to_cell, flag);
                ASSERT_EQ(move_from_square(move), from_cell) << text << " " << flag;
                ASSERT_EQ(move_to_square(move), to_cell) << text << " " << flag;
            }
            EXPECT_EQ(move_text(make_move_code(from_cell, to_cell)), text);
            EXPECT_EQ(move_text(make_move_code(from_cell, to_cell, MOVE_PROMOTE_QUEEN)), text + "q");
            EXPECT_EQ(move_text(make_move_code(from_cell, to_cell, MOVE_PROMOTE_KNIGHT)), text + "n");
        }
    }
    // A rook on each square in turn (the kings stay on theirs), so that the
    // text is read as a move of that piece.
    auto board = board_of("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    for (int from = 0; from < 64; from++) {
        const int from_cell = SQUARE_FROM_64[from];
        const int standing = board->squares[from_cell];
        if (standing == EMPTY) board->squares[from_cell] = WHITE_ROOK;
        for (int to = 0; to < 64; to++) {
            if (to == from || make_move_code(from_cell, SQUARE_FROM_64[to]) == MOVE_NULL) continue;
            const std::string text = square_name(from % 8, from / 8) + square_name(to % 8, to / 8);
            const int move = move_from_text(text.c_str(), *board);
            EXPECT_EQ(move_from_square(move), from_cell) << text;
            EXPECT_EQ(move_to_square(move), SQUARE_FROM_64[to]) << text;
        }
        board->squares[from_cell] = static_cast<std::uint8_t>(standing);
    }
}

TEST(SquareTables, ColourDiffersByTheParityOfFileAndRank) {
    for (int a = 0; a < 64; a++)
        for (int b = 0; b < 64; b++) {
            const int expected = ((a % 8 + a / 8) ^ (b % 8 + b / 8)) & 1;
            EXPECT_EQ(square_colour_differs(SQUARE_FROM_64[a], SQUARE_FROM_64[b]), expected) << a << " " << b;
        }
}

// ---------------------------------------------------------------------------
// Pieces: the PolyGlot piece numbers (black pawn 0, white pawn 1, ... white
// king 11) that the keys are built on, and no index for any other byte.

TEST(PieceTables, PolyglotPieceNumbers) {
    const struct {
        int code;
        int number;
    } pieces[] = {
        {BLACK_PAWN, 0}, {WHITE_PAWN, 1}, {BLACK_KNIGHT, 2}, {WHITE_KNIGHT, 3}, {BLACK_BISHOP, 4}, {WHITE_BISHOP, 5},
        {BLACK_ROOK, 6}, {WHITE_ROOK, 7}, {BLACK_QUEEN, 8},  {WHITE_QUEEN, 9},  {BLACK_KING, 10},  {WHITE_KING, 11},
    };
    int indexed = 0;
    for (int code = 0; code < 256; code++) indexed += PIECE_TO_INDEX[code] >= 0;
    EXPECT_EQ(indexed, 12);
    for (const auto& p : pieces) {
        EXPECT_EQ(PIECE_TO_INDEX[p.code], p.number) << p.code;
        EXPECT_EQ(PIECE_CODES[p.number], p.code) << p.number;
    }
    EXPECT_EQ(PIECE_TO_INDEX[EDGE], -1);
    EXPECT_EQ(PIECE_TO_INDEX[EMPTY], -1);
}

TEST(PieceTables, PromotionPiece) {
    Board board;
    board.side = WHITE;
    const int e7e8 = make_move_code(square_at(4, 6), square_at(4, 7));
    EXPECT_EQ(promotion_piece(e7e8 | MOVE_PROMOTE_QUEEN, board), WHITE_QUEEN);
    EXPECT_EQ(promotion_piece(e7e8 | MOVE_PROMOTE_KNIGHT, board), WHITE_KNIGHT);
    for (int flag : {0, MOVE_DOUBLE_STEP, MOVE_CASTLE, MOVE_EN_PASSANT})
        EXPECT_EQ(promotion_piece(e7e8 | flag, board), 0);
    board.side = BLACK;
    EXPECT_EQ(promotion_piece(e7e8 | MOVE_PROMOTE_ROOK, board), BLACK_ROOK);
    EXPECT_EQ(promotion_piece(e7e8 | MOVE_PROMOTE_BISHOP, board), BLACK_BISHOP);
}

// ---------------------------------------------------------------------------
// Keys: the published random numbers, and the castling part of a key made of
// the PolyGlot numbers of exactly the rights held (768 white short, 769
// white long, 770 black short, 771 black long), for every set of rights.

TEST(Keys, PublishedRandomNumbers) {
    EXPECT_EQ(RANDOM64[0], 0x9D39247E33776D41ULL);
    EXPECT_EQ(RANDOM64[780], 0xF8D626AAAF278509ULL);
}

TEST(Keys, CastlingPartOfTheKeyForEverySetOfRights) {
    const char* letters = "KQkq";
    auto board = board_of("r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1");
    const std::uint64_t without = board->key;
    for (int rights = 1; rights < 16; rights++) {
        std::string field;
        std::uint64_t expected = without;
        for (int bit = 0; bit < 4; bit++) {
            if (rights & (1 << bit)) {
                field += letters[bit];
                expected ^= RANDOM64[RANDOM_CASTLE + bit];
            }
        }
        board_from_fen(*board, ("r3k2r/8/8/8/8/8/8/R3K2R w " + field + " - 0 1").c_str());
        EXPECT_EQ(board->key, expected) << field;
    }
}

// ---------------------------------------------------------------------------
// Castling rights after every move: a right survives a move only while its
// king and rook still stand on their home squares, and a right once lost
// stays lost. The walks go through every legal move to a fixed depth from
// positions where kings castle and step, rooks leave and come back, and
// rooks are taken at home by pieces and by promoting pawns.

struct HomeSquares {
    int right;
    const char* king;
    const char* rook;
    int king_code, rook_code;
};

const HomeSquares HOMES[] = {
    {CASTLE_WHITE_SHORT, "e1", "h1", WHITE_KING, WHITE_ROOK},
    {CASTLE_WHITE_LONG, "e1", "a1", WHITE_KING, WHITE_ROOK},
    {CASTLE_BLACK_SHORT, "e8", "h8", BLACK_KING, BLACK_ROOK},
    {CASTLE_BLACK_LONG, "e8", "a8", BLACK_KING, BLACK_ROOK},
};

int rights_the_board_allows(const Board& b) {
    int rights = 0;
    for (const HomeSquares& h : HOMES)
        if (b.squares[sq(h.king)] == h.king_code && b.squares[sq(h.rook)] == h.rook_code) rights |= h.right;
    return rights;
}

struct RightsWalk {
    long moves = 0;
    long failures = 0;
    long lost_by_moving[4] = {};  // the right's own king or rook moved
    long lost_by_capture[4] = {};
};

void walk_rights(Board& b, int depth, RightsWalk& walk) {
    MoveList list;
    gen_legal_moves(b, list);
    for (int i = 0; i < list.count && walk.failures < 5; i++) {
        const int move = list.moves[i];
        const int before = b.castle_rights;
        const bool capture = b.squares[move_to_square(move)] != EMPTY;
        UndoRecord undo;
        make_move(b, undo, move);
        walk.moves++;
        const int expected = before & rights_the_board_allows(b);
        if (b.castle_rights != expected) {
            walk.failures++;
            ADD_FAILURE() << "after " << move_text(move) << " rights " << b.castle_rights << ", expected " << expected
                          << " (before " << before << ")";
        }
        for (int r = 0; r < 4; r++) {
            if ((before & ~b.castle_rights) & (1 << r)) (capture ? walk.lost_by_capture : walk.lost_by_moving)[r]++;
        }
        if (depth > 1) walk_rights(b, depth - 1, walk);
        unmake_move(b, move, undo);
    }
}

constexpr int RIGHTS_DEPTH = 3;

TEST(CastleTables, RightsAfterEveryMoveFollowTheKingsAndRooks) {
    const char* positions[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
        "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1",
        // Pawns that take the rooks at home as they promote, for both sides.
        "r3k2r/1P4P1/8/8/8/8/1p4p1/R3K2R w KQkq - 0 1",
        "r3k2r/1P4P1/8/8/8/8/1p4p1/R3K2R b KQkq - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        // Bishops and knights aimed at the corners; some rights already gone.
        "r3k2r/8/8/3Bb3/8/8/8/R3K2R w Qk - 0 1",
        "r3k2r/8/1N4N1/8/8/1n4n1/8/R3K2R b Kq - 0 1",
    };
    RightsWalk walk;
    for (const char* fen : positions) {
        SCOPED_TRACE(fen);
        auto board = board_of(fen);
        ASSERT_EQ(board->castle_rights & ~rights_the_board_allows(*board), 0);
        walk_rights(*board, RIGHTS_DEPTH, walk);
    }
    EXPECT_EQ(walk.failures, 0);
    // Each right was lost both ways, so each home square's mask was used.
    for (int r = 0; r < 4; r++) {
        EXPECT_GT(walk.lost_by_moving[r], 0) << r;
        EXPECT_GT(walk.lost_by_capture[r], 0) << r;
    }
}

}  // namespace
