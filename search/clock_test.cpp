// The clock: both rules' plans as worked values, Modern's plan held inside
// the clock over a grid, the stability scale, and the two questions.
#include "search/clock.h"

#include <gtest/gtest.h>

#include <string>

#include "board/types.h"
#include "search/records.h"

namespace {

constexpr double OVERHEAD = 0.05;  // the default "Move Overhead"

TimePlan classic(const ClockWords& w, int side = WHITE) { return time_plan(w, side, ClockRule::CLASSIC, OVERHEAD); }

// Classic's rule: the hard limit, whether it applies from the start, and
// the point past which even the first iteration is cut (the move time, or
// the own clock less the reply margin, whichever is sooner; never sooner
// than 20 ms; none without a time limit). A held search keeps its plan for
// "ponderhit".
TEST(ClassicPlan, WorkedValues) {
    struct Case {
        const char* name;
        ClockWords words;
        int side;
        bool limited, from_start;
        double hard, first;
    };
    const Case cases[] = {
        {"nothing", {}, WHITE, false, false, 0.0, -1.0},
        {"300 s", {.wtime = 300.0}, WHITE, true, true, 299.0 / 30, 299.95},
        {"300 s and 2 s a move", {.wtime = 300.0, .winc = 2.0}, WHITE, true, true, (299.0 + 2.0 * 29) / 30, 299.95},
        {"60 s, one move to go", {.wtime = 60.0, .movestogo = 1}, WHITE, true, true, 59.0, 59.95},
        {"half a second", {.wtime = 0.5}, WHITE, true, true, 0.0, 0.45},
        {"no time left", {.wtime = 0.0}, WHITE, true, true, 0.0, 0.02},
        {"movestogo 0 counts as 30", {.wtime = 300.0, .movestogo = 0}, WHITE, true, true, 299.0 / 30, 299.95},
        {"a huge increment is held to the time left", {.wtime = 10.0, .winc = 100.0}, WHITE, true, true, 9.0, 9.95},
        {"black reads its own clock",
         {.wtime = 5.0, .btime = 300.0, .binc = 2.0},
         BLACK,
         true,
         true,
         (299.0 + 2.0 * 29) / 30,
         299.95},
        {"black's own clock", {.wtime = 300.0, .btime = 10.0}, BLACK, true, true, 9.0 / 30, 9.95},
        {"only the opponent's clock", {.btime = 300.0}, WHITE, false, false, 0.0, -1.0},
        {"movetime wins over the clock", {.wtime = 300.0, .movetime = 2.5}, WHITE, true, true, 2.5, 2.5},
        {"a clock shorter than the movetime", {.wtime = 1.0, .movetime = 2.5}, WHITE, true, true, 2.5, 0.95},
        {"movetime 0 still leaves 20 ms", {.movetime = 0.0}, WHITE, true, true, 0.0, 0.02},
        {"infinite with movetime", {.movetime = 3.0, .infinite = true}, WHITE, true, false, 3.0, 3.0},
        {"ponder on the clock", {.wtime = 300.0, .ponder = true}, WHITE, true, false, 299.0 / 30, 299.95},
    };
    for (const Case& c : cases) {
        const TimePlan plan = classic(c.words, c.side);
        EXPECT_EQ(plan.limited, c.limited) << c.name;
        EXPECT_EQ(plan.from_start, c.from_start) << c.name;
        EXPECT_DOUBLE_EQ(plan.hard, c.hard) << c.name;
        EXPECT_DOUBLE_EQ(plan.first_iteration, c.first) << c.name;
        EXPECT_FALSE(plan.scaled) << c.name;
        EXPECT_DOUBLE_EQ(plan.soft, ITERATION_TIME_SHARE * plan.hard) << c.name;
    }
}

// Modern's rule over a grid of clocks, increments and moves to go: the hard
// limit leaves the reserve and the latency margin on the clock, the soft
// limit lies inside the hard one, and more time never gives less.
TEST(ModernPlan, LimitsStayInsideTheClock) {
    const double clocks[] = {0.0, 0.001, 0.03, 0.1, 1.0, 10.0, 60.0, 600.0};
    const double increments[] = {-1.0, 0.0, 0.01, 0.1, 2.0, 30.0};
    const int moves_to_go[] = {-1, 1, 2, 30, 100};
    for (double clock : clocks)
        for (double inc : increments)
            for (int mtg : moves_to_go) {
                const ClockWords w{.btime = clock, .binc = inc, .movestogo = mtg};
                const TimePlan plan = time_plan(w, BLACK, ClockRule::MODERN, OVERHEAD);
                const std::string name = std::to_string(clock) + " " + std::to_string(inc) + " " + std::to_string(mtg);
                EXPECT_TRUE(plan.limited && plan.from_start && plan.scaled) << name;
                EXPECT_GE(plan.hard, 0.0) << name;
                EXPECT_LE(plan.hard, clock > 0.0 ? 0.6 * clock : 0.0) << name;
                EXPECT_GE(plan.soft, 0.0) << name;
                EXPECT_LE(plan.soft, plan.hard) << name;
                ClockWords more = w;
                more.btime = clock * 2 + 0.01;
                EXPECT_GE(time_plan(more, BLACK, ClockRule::MODERN, OVERHEAD).hard, plan.hard) << name;
            }
    // A long game spends more than the classic rule's thirtieth.
    const ClockWords w{.wtime = 10.0, .winc = 0.1};
    const TimePlan modern = time_plan(w, WHITE, ClockRule::MODERN, OVERHEAD);
    EXPECT_GT(modern.soft, classic(w).soft);
    EXPECT_GT(modern.hard, classic(w).hard);
    // A move time or no own clock: Classic's rule.
    for (const ClockWords& fixed : {ClockWords{.wtime = 5.0, .movetime = 0.3}, ClockWords{}, ClockWords{.btime = 9.0},
                                    ClockWords{.infinite = true}}) {
        const TimePlan a = time_plan(fixed, WHITE, ClockRule::MODERN, OVERHEAD);
        const TimePlan b = classic(fixed);
        EXPECT_FALSE(a.scaled);
        EXPECT_EQ(a.hard, b.hard);
        EXPECT_EQ(a.soft, b.soft);
        EXPECT_EQ(a.first_iteration, b.first_iteration);
    }
}

// "Move Overhead" in Modern's plan: the usable clock is the clock less the
// proportional reserve and the overhead, the first iteration is cut the
// overhead before the clock runs out, and no limit reaches into the overhead.
TEST(ModernPlan, MoveOverheadStaysOnTheClock) {
    struct Case {
        double clock, inc;
        int moves_to_go;
        double overhead;
        double hard, soft, first;
    };
    const Case cases[] = {
        {60.0, 0.0, 0, 0.05, 9.432, 2.358, 59.95},
        {60.0, 0.0, 0, 0.0, 9.44, 2.36, 60.0},
        {60.0, 0.0, 0, 1.0, 9.28, 2.32, 59.0},
        {60.0, 0.0, 0, 5.0, 8.64, 2.16, 55.0},
        {10.0, 0.1, 0, 0.5, 1.74, 0.435, 9.5},
        {2.0, 0.0, 1, 0.3, 0.96, 0.96, 1.7},
        // More overhead than clock: nothing to spend (no second iteration),
        // the first iteration's least.
        {1.0, 0.0, 0, 2.0, 0.0, 0.0, 0.02},
    };
    for (const Case& c : cases) {
        const ClockWords w{.wtime = c.clock, .winc = c.inc, .movestogo = c.moves_to_go};
        const TimePlan plan = time_plan(w, WHITE, ClockRule::MODERN, c.overhead);
        const std::string name = std::to_string(c.clock) + " s, overhead " + std::to_string(c.overhead);
        EXPECT_NEAR(plan.hard, c.hard, 1e-9) << name;
        EXPECT_NEAR(plan.soft, c.soft, 1e-9) << name;
        EXPECT_NEAR(plan.first_iteration, c.first, 1e-9) << name;
    }
    for (double clock : {0.0, 0.05, 0.3, 1.0, 10.0, 120.0})
        for (double overhead : {0.0, 0.05, 0.2, 1.0, 5.0})
            for (int mtg : {0, 1, 3}) {
                const ClockWords w{.btime = clock, .binc = 0.5, .movestogo = mtg};
                const TimePlan plan = time_plan(w, BLACK, ClockRule::MODERN, overhead);
                EXPECT_LE(plan.hard, clock > overhead ? clock - overhead : 0.0) << clock << " " << overhead;
            }
}

// The soft limit's scale falls evenly from 1.4 just after a change of best
// move to 0.55 after four stable iterations, and stays there.
TEST(ModernPlan, StabilityScalesTheSoftLimit) {
    const double scales[] = {1.4, 1.1875, 0.975, 0.7625, 0.55, 0.55, 0.55};
    for (int stable = 0; stable < 7; stable++) EXPECT_DOUBLE_EQ(stability_scale(stable), scales[stable]) << stable;

    const ClockWords w{.wtime = 60.0};
    const TimePlan plan = time_plan(w, WHITE, ClockRule::MODERN, OVERHEAD);
    ASSERT_NEAR(plan.soft, 2.358, 1e-9);
    struct Case {
        double elapsed;
        int stable;
        bool may_start;
    };
    const Case cases[] = {
        {2.358 * 1.4 - 0.001, 0, true},    {2.358 * 1.4 + 0.001, 0, false},  {2.358 - 0.001, 0, true},
        {2.358 * 0.975 + 0.001, 2, false}, {2.358 * 0.975 - 0.001, 2, true}, {2.358 * 0.55 + 0.001, 4, false},
        {2.358 * 0.55 - 0.001, 9, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(may_start_iteration(plan, true, c.elapsed, c.stable), c.may_start) << c.elapsed << " " << c.stable;
        // A held search (before "ponderhit") always goes on.
        EXPECT_TRUE(may_start_iteration(plan, false, c.elapsed, c.stable));
    }
    // Classic's rule ignores stability: three fifths of the hard limit.
    const TimePlan fixed = classic({.movetime = 10.0});
    for (int stable : {0, 2, 5}) {
        EXPECT_TRUE(may_start_iteration(fixed, true, 5.999, stable));
        EXPECT_FALSE(may_start_iteration(fixed, true, 6.0, stable));
    }
}

// "Node Time": the soft limit also scales from 1.6 (the best move took none
// of the nodes) down to 0.4 (it took all), 1 at half, and only in a plan
// that asks for it; a share out of range counts as its nearest end.
TEST(ModernPlan, BestMoveNodeShareScalesTheSoftLimit) {
    const double shares[] = {-0.5, 0.0, 0.25, 0.5, 0.75, 1.0, 1.5};
    const double scales[] = {1.6, 1.6, 1.3, 1.0, 0.7, 0.4, 0.4};
    for (int i = 0; i < 7; i++) EXPECT_NEAR(node_share_scale(shares[i]), scales[i], 1e-12) << shares[i];

    TimePlan plan = time_plan({.wtime = 60.0}, WHITE, ClockRule::MODERN, OVERHEAD);
    ASSERT_NEAR(plan.soft, 2.358, 1e-9);
    // Unscaled by nodes, the share is not read.
    EXPECT_TRUE(may_start_iteration(plan, true, 2.358 * 0.55 - 0.001, 4, 1.0));
    plan.node_scaled = true;
    for (int stable : {0, 2, 4})
        for (double share : {0.0, 0.3, 0.5, 0.9, 1.0}) {
            const double soft = 2.358 * stability_scale(stable) * node_share_scale(share);
            EXPECT_TRUE(may_start_iteration(plan, true, soft - 0.001, stable, share)) << stable << " " << share;
            EXPECT_FALSE(may_start_iteration(plan, true, soft + 0.001, stable, share)) << stable << " " << share;
            EXPECT_TRUE(may_start_iteration(plan, false, soft + 0.001, stable, share));
        }
    // Classic's rule has no scale of either kind.
    TimePlan fixed = classic({.movetime = 10.0});
    fixed.node_scaled = true;
    EXPECT_TRUE(may_start_iteration(fixed, true, 5.999, 0, 1.0));
    EXPECT_FALSE(may_start_iteration(fixed, true, 6.0, 0, 0.0));
}

TEST(Clock, HardLimitPast) {
    const TimePlan plan = classic({.wtime = 1.0, .movetime = 0.5});  // hard 0.5, first iteration 0.5
    const TimePlan whole = classic({.wtime = 31.0});                 // hard 1.0, first iteration 30.95
    struct Case {
        TimePlan plan;
        bool running, iteration_done;
        double elapsed;
        bool past;
    };
    const Case cases[] = {
        {plan, true, true, 0.499, false},      {plan, true, true, 0.5, true},
        {plan, false, true, 9.0, false},       {plan, true, false, 0.499, false},
        {plan, true, false, 0.5, true},        {whole, true, true, 1.0, true},
        {whole, true, false, 30.0, false},     {whole, true, false, 30.95, true},
        {classic({}), true, true, 99.0, true}, {classic({}), true, false, 99.0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hard_limit_past(c.plan, c.running, c.iteration_done, c.elapsed), c.past)
            << c.elapsed << " " << c.running << " " << c.iteration_done;
}

TEST(Clock, RuleOfTheSettings) {
    SearchSettings s;
    EXPECT_EQ(clock_rule(s), ClockRule::CLASSIC);
    s.mode = PlayingMode::MODERN;
    EXPECT_EQ(clock_rule(s), ClockRule::MODERN);
    s.modern.time_use = false;
    EXPECT_EQ(clock_rule(s), ClockRule::CLASSIC);
}

}  // namespace
