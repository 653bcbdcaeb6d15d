// Score scale: mate recognition, table conversion, principal variations.
#include "search/score.h"

#include <gtest/gtest.h>

namespace {

TEST(ScoreTest, MateScores) {
    EXPECT_TRUE(is_mate_score(29745));
    EXPECT_TRUE(is_mate_score(-29745));
    EXPECT_FALSE(is_mate_score(29744));
    EXPECT_FALSE(is_mate_score(-29744));
    EXPECT_FALSE(is_mate_score(0));
}

struct TableCase {
    int value, height, stored;
};

TEST(ScoreTest, TableConversionIsRelativeToTheNode) {
    const TableCase cases[] = {
        {SCORE_MATE - 10, 5, SCORE_MATE - 5},      {-SCORE_MATE + 10, 5, -SCORE_MATE + 5},
        {-SCORE_MATE_LIMIT, 7, -SCORE_MATE_LIMIT},  // the limit itself is no mate
        {SCORE_MATE_LIMIT, 7, SCORE_MATE_LIMIT},   {123, 40, 123},
    };
    for (const TableCase& c : cases) {
        EXPECT_EQ(score_to_table(c.value, c.height), c.stored) << c.value;
        EXPECT_EQ(score_from_table(c.stored, c.height), c.value) << c.value;
    }
    // Mate 5 plies below a node met at height 5 is 5 plies below it at height 12.
    EXPECT_EQ(score_from_table(SCORE_MATE - 5, 12), SCORE_MATE - 17);
    EXPECT_EQ(score_from_table(-SCORE_MATE + 5, 12), -SCORE_MATE + 17);
}

TEST(ScoreTest, PvPrepend) {
    Move src[PV_SIZE] = {0};
    Move dst[PV_SIZE];
    for (Move& m : dst) m = 0xFFFF;
    pv_prepend(dst, src, 0x1234);
    EXPECT_EQ(dst[0], 0x1234);
    EXPECT_EQ(dst[1], MOVE_NONE);

    src[0] = 0x0111;
    src[1] = 0x0222;
    src[2] = MOVE_NONE;
    pv_prepend(dst, src, 0x0333);
    EXPECT_EQ(dst[0], 0x0333);
    EXPECT_EQ(dst[1], 0x0111);
    EXPECT_EQ(dst[2], 0x0222);
    EXPECT_EQ(dst[3], MOVE_NONE);
}

// A full line (63 moves and its terminator) cannot grow past the array: the
// last move is dropped so the terminator still fits.
TEST(ScoreTest, PvPrependNeverWritesPastTheArray) {
    struct {
        Move dst[PV_SIZE];
        Move guard;
    } out;
    out.guard = 0x7777;
    Move src[PV_SIZE];
    for (int i = 0; i < PV_SIZE - 1; i++) src[i] = static_cast<Move>(100 + i);
    src[PV_SIZE - 1] = MOVE_NONE;
    pv_prepend(out.dst, src, 99);
    EXPECT_EQ(out.guard, 0x7777);
    EXPECT_EQ(out.dst[0], 99);
    for (int i = 1; i < PV_SIZE - 1; i++) EXPECT_EQ(out.dst[i], 100 + i - 1);
    EXPECT_EQ(out.dst[PV_SIZE - 1], MOVE_NONE);
}

}  // namespace
