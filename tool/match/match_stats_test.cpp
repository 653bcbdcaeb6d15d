// Match statistics against values worked out by hand (and, for the
// likelihood ratio, by an independent Newton solution of the same fit).
#include "tool/match/match_stats.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

MatchCounts counts_of(int wins, int draws, int losses, std::array<int, 5> pairs = {}) {
    MatchCounts c;
    c.wins = wins;
    c.draws = draws;
    c.losses = losses;
    c.pairs = pairs;
    return c;
}

TEST(MatchStats, TallyPairsGamesOfOneOpeningInAnyOrder) {
    MatchTally tally;
    // Pair 0 (games 0 and 1): won and drawn; pair 1: its second game ends
    // first, lost, then a win; pair 2: a single game so far.
    tally_game(tally, 3, 0, true);
    tally_game(tally, 0, 1, true);
    tally_game(tally, 4, 0.5, true);
    tally_game(tally, 1, 0.5, true);
    tally_game(tally, 2, 1, true);
    const MatchCounts& c = tally.counts;
    EXPECT_EQ(c.wins, 2);
    EXPECT_EQ(c.draws, 2);
    EXPECT_EQ(c.losses, 1);
    EXPECT_EQ(c.pairs, (std::array<int, 5>{0, 0, 1, 1, 0}));
    EXPECT_EQ(tally.half_pairs.size(), 1u);
    tally_game(tally, 5, 0.5, true);
    EXPECT_EQ(tally.counts.pairs, (std::array<int, 5>{0, 0, 2, 1, 0}));

    MatchTally single;
    tally_game(single, 0, 1, false);
    tally_game(single, 1, 1, false);
    EXPECT_EQ(single.counts.wins, 2);
    EXPECT_EQ(single.counts.pairs, (std::array<int, 5>{}));
}

TEST(MatchStats, EloFromScoreAndBack) {
    EXPECT_DOUBLE_EQ(elo_from_score(0.5), 0);
    EXPECT_NEAR(elo_from_score(0.75), 190.8485, 1e-4);  // 400 log10(3)
    EXPECT_NEAR(elo_from_score(0.25), -190.8485, 1e-4);
    EXPECT_NEAR(elo_from_score(10.0 / 11), 400, 1e-9);  // odds of 10 to 1
    EXPECT_TRUE(std::isinf(elo_from_score(0)) && elo_from_score(0) < 0);
    EXPECT_TRUE(std::isinf(elo_from_score(1)) && elo_from_score(1) > 0);
    for (double elo : {-600.0, -35.5, 0.0, 10.0, 250.0}) EXPECT_NEAR(elo_from_score(score_from_elo(elo)), elo, 1e-9);
}

TEST(MatchStats, TrinomialAndPentanomialErrorBars) {
    // 120 wins, 200 draws, 80 losses: score 0.55, per-game variance 0.1225.
    const EloEstimate games = elo_trinomial(counts_of(120, 200, 80));
    ASSERT_TRUE(games.valid);
    EXPECT_DOUBLE_EQ(games.score, 0.55);
    EXPECT_NEAR(games.elo, 34.8601, 1e-4);
    EXPECT_NEAR(games.low, 10.9135, 1e-4);
    EXPECT_NEAR(games.high, 59.1419, 1e-4);

    // 230 pairs: score 0.543478, per-pair variance 0.0578922.
    const EloEstimate pairs = elo_pentanomial(counts_of(0, 0, 0, {10, 40, 100, 60, 20}));
    ASSERT_TRUE(pairs.valid);
    EXPECT_NEAR(pairs.score, 0.5434783, 1e-7);
    EXPECT_NEAR(pairs.elo, 30.2883, 1e-4);
    EXPECT_NEAR(pairs.low, 8.6063, 1e-4);
    EXPECT_NEAR(pairs.high, 52.2084, 1e-4);

    // No games, or no spread: no interval to speak of.
    EXPECT_FALSE(elo_trinomial(counts_of(0, 0, 0)).valid);
    EXPECT_FALSE(elo_trinomial(counts_of(0, 5, 0)).valid);
    EXPECT_FALSE(elo_pentanomial(counts_of(3, 0, 3, {0, 0, 3, 0, 0})).valid);
}

TEST(MatchStats, LikelihoodOfSuperiority) {
    EXPECT_NEAR(likelihood_of_superiority(counts_of(120, 200, 80)), 0.9976611, 1e-6);
    EXPECT_DOUBLE_EQ(likelihood_of_superiority(counts_of(7, 3, 7)), 0.5);
    EXPECT_DOUBLE_EQ(likelihood_of_superiority(counts_of(0, 9, 0)), 0.5);
    EXPECT_NEAR(likelihood_of_superiority(counts_of(80, 200, 120)), 1 - 0.9976611, 1e-6);
}

TEST(MatchStats, SprtLogLikelihoodRatio) {
    const SprtSettings s;  // elo0 0, elo1 10, alpha = beta = 0.05
    const SprtState games = sprt_trinomial(counts_of(120, 200, 80), s);
    EXPECT_NEAR(games.llr, 1.97614, 1e-4);
    EXPECT_NEAR(games.lower, -2.944439, 1e-6);
    EXPECT_NEAR(games.upper, 2.944439, 1e-6);
    EXPECT_EQ(games.verdict, 0);

    const MatchCounts pairs = counts_of(0, 0, 0, {10, 40, 100, 60, 20});
    EXPECT_NEAR(sprt_pentanomial(pairs, s).llr, 2.01640, 1e-4);
    SprtSettings centred;
    centred.elo0 = -5;
    centred.elo1 = 5;
    EXPECT_NEAR(sprt_pentanomial(pairs, centred).llr, 2.39348, 1e-4);
    // An even result leans to H0.
    EXPECT_NEAR(sprt_pentanomial(counts_of(0, 0, 0, {20, 50, 200, 50, 20}), s).llr, -0.73352, 1e-4);

    // Wider error rates: bounds log(0.2/0.9) and log(0.8/0.1); crossing the upper one decides.
    SprtSettings loose;
    loose.alpha = 0.1;
    loose.beta = 0.2;
    const SprtState decided = sprt_pentanomial(pairs, loose);
    EXPECT_NEAR(decided.lower, std::log(0.2 / 0.9), 1e-12);
    EXPECT_NEAR(decided.upper, std::log(8.0), 1e-12);
    EXPECT_EQ(decided.verdict, 0);
    const SprtState strong = sprt_pentanomial(counts_of(0, 0, 0, {10, 40, 100, 60, 120}), s);
    EXPECT_GT(strong.llr, strong.upper);
    EXPECT_EQ(strong.verdict, 1);
    const SprtState weak = sprt_pentanomial(counts_of(0, 0, 0, {120, 60, 100, 40, 10}), s);
    EXPECT_EQ(weak.verdict, -1);
}

TEST(MatchStats, SprtStaysFiniteOnOneSidedResults) {
    // Every pair lost, or no game at all: the test must neither divide by a
    // zero variance nor decide on nothing.
    const SprtSettings s;
    EXPECT_DOUBLE_EQ(sprt_pentanomial(MatchCounts{}, s).llr, 0);
    EXPECT_EQ(sprt_pentanomial(MatchCounts{}, s).verdict, 0);
    const SprtState lost = sprt_pentanomial(counts_of(0, 0, 40, {20, 0, 0, 0, 0}), s);
    EXPECT_TRUE(std::isfinite(lost.llr));
    EXPECT_LT(lost.llr, 0);
    // A longer losing streak only strengthens the verdict.
    EXPECT_LT(sprt_pentanomial(counts_of(0, 0, 80, {40, 0, 0, 0, 0}), s).llr, lost.llr);
}

}  // namespace
