// Score scale: mate recognition and table conversion.
#include "base/score.h"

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

}  // namespace
