// Piece-square tables: whole white rows written out square by square, so that
// a slip in the formulas that build them shows up on the square it hits; the
// mirror rule for black, and spot values.
#include "eval/pst.h"

#include <gtest/gtest.h>

#include "testing/eval_support.h"

namespace {

// Checks PST against written-out numbers instead of the constants behind it, so a changed constant
// fails here too. The row tests pass their tables to expect_opening_rows, which turns the printed
// layout (rank 8 on top) into square indexes. Black is compared with the white rows only, so it
// relies on those being right. No test fills PST itself: the tables must be built before these
// run.
class PstTest : public ::testing::Test {
protected:
};

using Rows = int[8][8];  // rank 8 first, files a to h

// EXPECT_EQ lets the loop go on after a mismatch, so one run names every wrong square of the
// piece.
void expect_opening_rows(int index, const Rows& rows, const char* name) {
    for (int row = 0; row < 8; row++) {
        // Row 0 is rank index 7, so its first entry is compared with square 56, a8.
        const int rank = 7 - row;
        for (int file = 0; file < 8; file++)
            EXPECT_EQ(PST[index][8 * rank + file].opening, rows[row][file])
                << name << " on " << static_cast<char>('a' + file) << rank + 1;
    }
}

// The rows mix formula and corrections: d5 is 3 * 9 + 5 = 32, d6 is 3 * 8 + 3 = 27, and a8 is the
// bare -50 because its centre weight is 0.
TEST_F(PstTest, KnightOpeningRows) {
    const Rows rows = {
        {-50, 3, 6, 9, 9, 6, 3, -50},   {3, 12, 15, 18, 18, 15, 12, 3},       {6, 15, 21, 27, 27, 21, 15, 6},
        {9, 18, 27, 32, 32, 27, 18, 9}, {9, 18, 24, 27, 27, 24, 18, 9},       {6, 15, 21, 24, 24, 21, 15, 6},
        {3, 12, 15, 18, 18, 15, 12, 3}, {-15, -12, -9, -6, -6, -9, -12, -15},
    };
    expect_opening_rows(INDEX_WHITE_KNIGHT, rows, "knight");
}

// b7 lies on a long diagonal: 15 + 4 + 4 = 23. Beside it a7 is 15 + 1 - 30 = -14.
TEST_F(PstTest, BishopOpeningRows) {
    const Rows rows = {
        {19, 16, 17, 18, 18, 17, 16, 19}, {-14, 23, 20, 21, 21, 20, 23, -14}, {17, 20, 26, 23, 23, 26, 20, 17},
        {18, 21, 23, 28, 28, 23, 21, 18}, {18, 21, 23, 28, 28, 23, 21, 18},   {17, 20, 26, 23, 23, 26, 20, 17},
        {16, 23, 20, 21, 21, 20, 23, 16}, {9, 6, 7, 8, 8, 7, 6, 9},
    };
    expect_opening_rows(INDEX_WHITE_BISHOP, rows, "bishop");
}

TEST_F(PstTest, KingOpeningRows) {
    Rows rows;
    // Covers ranks 8 down to 3, from -175 in row 0 to -50 in row 5; the two home ranks follow
    // separately.
    for (int row = 0; row < 6; row++)
        for (int file = 0; file < 8; file++) rows[row][file] = -175 + 25 * row;
    const int rank2[8] = {50, 50, 0, 0, 0, 0, 50, 50};
    const int rank1[8] = {50, 50, 0, 0, 20, 0, 50, 50};
    for (int file = 0; file < 8; file++) {
        rows[6][file] = rank2[file];
        rows[7][file] = rank1[file];
    }
    expect_opening_rows(INDEX_WHITE_KING, rows, "king");
}

TEST_F(PstTest, PawnOpeningRows) {
    Rows rows;
    const int plain[8] = {0, 5, 10, 15, 15, 10, 5, 0};
    const int rank2[8] = {2, 7, 12, -5, -5, 12, 7, 2};
    const int rank4[8] = {0, 5, 10, 35, 35, 10, 5, 0};
    const int rank5[8] = {0, 5, 10, 25, 25, 10, 5, 0};
    for (int row = 0; row < 8; row++) {
        // Counts from 1 here, unlike the zero-based rank in expect_opening_rows, so row 6 selects
        // rank2.
        const int rank = 8 - row;
        const int* source = rank == 2 ? rank2 : rank == 4 ? rank4 : rank == 5 ? rank5 : plain;
        for (int file = 0; file < 8; file++) rows[row][file] = source[file];
    }
    expect_opening_rows(INDEX_WHITE_PAWN, rows, "pawn");
    for (int s = 0; s < 64; s++) EXPECT_EQ(PST[INDEX_WHITE_PAWN][s].endgame, 0);
}

TEST_F(PstTest, BlackIsNegatedMirrorOfWhite) {
    // Even rows are black and the odd row after each is white, so 2 * kind and 2 * kind + 1 are
    // the same piece in both colours.
    for (int kind = 0; kind < 6; kind++) {
        for (int s = 0; s < 64; s++) {
            EXPECT_EQ(PST[2 * kind][s].opening, -PST[2 * kind + 1][s ^ 56].opening) << kind << " " << s;
            EXPECT_EQ(PST[2 * kind][s].endgame, -PST[2 * kind + 1][s ^ 56].endgame) << kind << " " << s;
        }
    }
}

TEST_F(PstTest, SpotValues) {
    const int g8 = 62, d1 = 3, h1 = 7, a7 = 48;
    EXPECT_EQ(PST[INDEX_BLACK_KNIGHT][g8].opening, 12);
    EXPECT_EQ(PST[INDEX_BLACK_KNIGHT][g8].endgame, -3);
    EXPECT_EQ(PST[INDEX_WHITE_QUEEN][d1].opening, 95);
    // d1 has centre weight 3: 80 + 3 * 3 = 89.
    EXPECT_EQ(PST[INDEX_WHITE_QUEEN][d1].endgame, 89);
    EXPECT_EQ(PST[INDEX_WHITE_ROOK][h1].opening, 1);
    EXPECT_EQ(PST[INDEX_WHITE_ROOK][a7].opening, 25);
    EXPECT_EQ(PST[INDEX_WHITE_ROOK][a7].endgame, 25);
    EXPECT_EQ(PST[INDEX_WHITE_QUEEN][a7].opening, 115);
    EXPECT_EQ(PST[INDEX_WHITE_KING][27].endgame, 90);  // d4: centre weight 9
    EXPECT_EQ(PST[INDEX_WHITE_BISHOP][27].endgame, 38);
}

}  // namespace
