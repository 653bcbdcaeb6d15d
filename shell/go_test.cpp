// The time rule of "go": the worked values and the defaults for missing fields.
#include "shell/go.h"

#include <gtest/gtest.h>

namespace {

TEST(GoTimeLimit, WorkedValues) {
    struct Case {
        double time, inc;
        int movestogo;
        double limit;
    };
    const Case cases[] = {
        {300.0, 0.0, 30, 299.0 / 30},
        {300.0, 2.0, 30, (299.0 + 2.0 * 29) / 30},
        {60.0, 0.0, 1, 59.0},
        {0.5, 0.0, 30, 0.0},
        {0.0, 0.0, 30, 0.0},
        // No "movestogo" (-1) or 0 means 30; a missing increment (-1) means 0.
        {300.0, -1.0, -1, 299.0 / 30},
        {300.0, 0.0, 0, 299.0 / 30},
        // A huge increment is held to the time left after the reserve.
        {10.0, 100.0, 30, 9.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(go_time_limit(c.time, c.inc, c.movestogo), c.limit) << c.time << " " << c.inc;
}

}  // namespace
