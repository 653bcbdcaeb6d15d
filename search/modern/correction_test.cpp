// Modern's correction history: entries stay within their limit whatever the
// lessons, lean the way the lessons do, and the corrected value never
// becomes a mate score.
#include "search/modern/correction.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using modern::CORRECTION_GRAIN;
using modern::CORRECTION_LIMIT;

std::uint64_t next_random(std::uint64_t& state) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

// Differences from a centipawn to beyond any evaluation, mostly of one sign
// for a stretch (where the gravity term has to hold the entry), at any depth.
TEST(ModernCorrection, EntriesStayWithinTheirLimitUnderAnyLessons) {
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    const int spreads[] = {1, 20, 300, 5000, SCORE_MATE_LIMIT};
    for (const int spread : spreads) {
        std::int16_t entry = 0;
        int lowest = 0, highest = 0;
        for (int i = 0; i < 200000; i++) {
            const int stretch_sign = (i / 1000) % 2 == 0 ? 1 : -1;
            const int diff = static_cast<int>(next_random(state) % (spread + 1)) * stretch_sign;
            const int noise = static_cast<int>(next_random(state) % 3) - 1;
            const int depth = 1 + static_cast<int>(next_random(state) % 63);
            const int static_value = static_cast<int>(next_random(state) % 2001) - 1000;
            modern::update_correction(entry, static_value + diff * (noise == 0 ? -1 : 1), static_value, depth);
            ASSERT_LE(entry, CORRECTION_LIMIT) << spread << " step " << i;
            ASSERT_GE(entry, -CORRECTION_LIMIT) << spread << " step " << i;
            if (entry < lowest) lowest = entry;
            if (entry > highest) highest = entry;
        }
        // Large lessons drive the entry to its limits, but never past them.
        if (spread >= 300) {
            EXPECT_GT(highest, CORRECTION_LIMIT * 9 / 10) << spread;
            EXPECT_LT(lowest, -CORRECTION_LIMIT * 9 / 10) << spread;
        }
    }
}

// Lessons of one sign move the entry that way from anywhere in its range,
// and a lesson of no difference leaves a zero entry at zero.
TEST(ModernCorrection, EntriesLeanTheWayOfTheLessons) {
    for (const int start : {-CORRECTION_LIMIT, -1000, 0, 1000, CORRECTION_LIMIT}) {
        for (const int diff : {-200, -5, 5, 200}) {
            std::int16_t entry = static_cast<std::int16_t>(start);
            for (int i = 0; i < 2000; i++) modern::update_correction(entry, 100 + diff, 100, 8);
            if (diff > 0)
                EXPECT_GT(entry, CORRECTION_LIMIT / 2) << start << " " << diff;
            else
                EXPECT_LT(entry, -CORRECTION_LIMIT / 2) << start << " " << diff;
        }
    }
    std::int16_t entry = 0;
    modern::update_correction(entry, 37, 37, 20);
    EXPECT_EQ(entry, 0);
}

// The correction is at most LIMIT / GRAIN centipawns, and never takes a
// value into or past the mate scores.
TEST(ModernCorrection, CorrectedValuesStayOffTheMateScores) {
    const int raws[] = {-SCORE_MATE_LIMIT + 1, -SCORE_MATE_LIMIT + 5, -300, 0, 300,
                        SCORE_MATE_LIMIT - 5,  SCORE_MATE_LIMIT - 1};
    for (const int raw : raws) {
        for (int e = -CORRECTION_LIMIT; e <= CORRECTION_LIMIT; e += 97) {
            const int v = modern::corrected_value(raw, e);
            EXPECT_FALSE(is_mate_score(v)) << raw << " " << e;
            EXPECT_LE(v - raw, CORRECTION_LIMIT / CORRECTION_GRAIN) << raw << " " << e;
            EXPECT_GE(v - raw, -CORRECTION_LIMIT / CORRECTION_GRAIN) << raw << " " << e;
        }
    }
}

}  // namespace
