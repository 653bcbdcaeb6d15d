// Principal variations: prepending a move, and the cut of a full line.
#include "search/pv.h"

#include <gtest/gtest.h>

namespace {

TEST(PvTest, PvPrepend) {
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
TEST(PvTest, PvPrependNeverWritesPastTheArray) {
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
