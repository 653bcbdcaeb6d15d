// The encoding tables, castling masks and castling keys.
#include <gtest/gtest.h>

#include "board/board.h"
#include "board/keys.h"
#include "board/make_move.h"
#include "testing/test_environment.h"

TEST(SquareTables, ConversionAndPromotionSquares) {
    int playing = 0;
    for (int sq = 0; sq < BOARD_CELLS; sq++) {
        const bool inside = (sq & 15) >= 4 && (sq & 15) <= 11 && (sq >> 4) >= 2 && (sq >> 4) <= 9;
        if (!inside) {
            EXPECT_EQ(SQUARE_TO_64[sq], -1) << sq;
            EXPECT_EQ(PROMOTION_SQUARE[sq], 0) << sq;
            continue;
        }
        playing++;
        EXPECT_EQ(SQUARE_FROM_64[SQUARE_TO_64[sq]], sq);
        EXPECT_EQ(PROMOTION_SQUARE[sq], (sq >= 36 && sq <= 43) || (sq >= 148 && sq <= 155) ? 1 : 0) << sq;
    }
    EXPECT_EQ(playing, 64);
    EXPECT_EQ(SQUARE_TO_64[36], 0);
    EXPECT_EQ(SQUARE_TO_64[155], 63);
}

TEST(PieceTables, IndexOfEveryByte) {
    for (int code = 0; code < 256; code++) {
        int expected = -1;
        for (int i = 0; i < 12; i++)
            if (PIECE_CODES[i] == code) expected = i;
        EXPECT_EQ(PIECE_TO_INDEX[code], expected) << code;
    }
    EXPECT_EQ(PIECE_TO_INDEX[EDGE], -1);
    EXPECT_EQ(PIECE_TO_INDEX[EMPTY], -1);
    for (int i = 0; i < 12; i++) EXPECT_EQ(PIECE_CODES[i] & 3, (i & 1) ? WHITE : BLACK);
}

TEST(PieceTables, PromotionPieceAndSquareColour) {
    Board board;
    board.side = WHITE;
    const int e7e8 = make_move_code(square_at(4, 6), square_at(4, 7));
    EXPECT_EQ(promotion_piece(e7e8 | MOVE_PROMOTE_QUEEN, board), WHITE_QUEEN);
    EXPECT_EQ(promotion_piece(e7e8 | MOVE_PROMOTE_KNIGHT, board), WHITE_KNIGHT);
    for (int flag : {0, MOVE_DOUBLE_STEP, MOVE_CASTLE, MOVE_EN_PASSANT})
        EXPECT_EQ(promotion_piece(e7e8 | flag, board), 0);
    board.side = BLACK;
    EXPECT_EQ(promotion_piece(e7e8 | MOVE_PROMOTE_ROOK, board), BLACK_ROOK);

    EXPECT_EQ(square_colour_differs(37, 54), 0);  // b1, c2
    EXPECT_EQ(square_colour_differs(36, 52), 1);  // a1, a2
}

TEST(CastleTables, MasksAndKeys) {
    for (int sq = 0; sq < BOARD_CELLS; sq++) {
        int expected = 0x0F;
        if (sq == SQ_E1) expected = 0x0C;
        if (sq == SQ_A1) expected = 0x0D;
        if (sq == SQ_H1) expected = 0x0E;
        if (sq == SQ_E8) expected = 0x03;
        if (sq == SQ_H8) expected = 0x0B;
        if (sq == SQ_A8) expected = 0x07;
        EXPECT_EQ(CASTLE_MASK[sq], expected) << sq;
    }
    EXPECT_EQ(CASTLE_KEYS[0], 0u);
    EXPECT_EQ(CASTLE_KEYS[15], RANDOM64[768] ^ RANDOM64[769] ^ RANDOM64[770] ^ RANDOM64[771]);
    EXPECT_EQ(CASTLE_KEYS[CASTLE_BLACK_LONG], RANDOM64[771]);
    EXPECT_EQ(RANDOM64[0], 0x9D39247E33776D41ULL);
    EXPECT_EQ(RANDOM64[780], 0xF8D626AAAF278509ULL);
}
