// The two clock rules and the search's two questions.
#include "search/clock.h"

#include "board/types.h"
#include "search/modern/constants.h"
#include "search/records.h"

namespace {

constexpr int DEFAULT_MOVES_TO_GO = 30;
constexpr double TIME_RESERVE = 1.0;  // seconds Classic always keeps on the clock
// The first iteration is cut only this close to the end of the own clock:
// room for the reply to reach the GUI.
constexpr double REPLY_MARGIN = 0.05;
// Nor ever before this many seconds, so that a zero "movetime" or clock
// still completes the first iteration of a real position.
constexpr double FIRST_ITERATION_MINIMUM = 0.02;

double at_least_minimum(double first) { return first > FIRST_ITERATION_MINIMUM ? first : FIRST_ITERATION_MINIMUM; }

// Classic's plan: a move time, or a share of the clock; the first iteration
// goes on until a longer wait would overrun the move time or lose on time,
// whichever comes first.
TimePlan classic_plan(double time, double inc, const ClockWords& words) {
    TimePlan plan;
    if (words.movetime >= 0.0) {
        plan.limited = true;
        plan.hard = words.movetime;
    } else if (time >= 0.0) {
        plan.limited = true;
        plan.hard = classic_time_limit(time, inc, words.movestogo);
    }
    if (!plan.limited) return plan;
    plan.soft = ITERATION_TIME_SHARE * plan.hard;
    double first = words.movetime >= 0.0 ? words.movetime : time - REPLY_MARGIN;
    if (words.movetime >= 0.0 && time >= 0.0 && time - REPLY_MARGIN < first) first = time - REPLY_MARGIN;
    plan.first_iteration = at_least_minimum(first);
    return plan;
}

// Modern's plan on a clock: a small reserve in proportion to the clock and
// the overhead kept back, a share of the rest as the soft limit (scaled by
// stability) and a hard limit a few times that, capped by a share of the clock.
TimePlan modern_plan(double time, double inc, int movestogo, double overhead) {
    using namespace modern;
    if (inc < 0.0) inc = 0.0;
    double reserve = CLOCK_RESERVE_SHARE * time;
    if (reserve > CLOCK_RESERVE_MAX) reserve = CLOCK_RESERVE_MAX;
    if (overhead < 0.0) overhead = 0.0;
    double usable = time - reserve - overhead;
    if (usable < 0.0) usable = 0.0;
    const int moves = movestogo > 0 && movestogo < CLOCK_MOVES_TO_GO ? movestogo : CLOCK_MOVES_TO_GO;
    double soft = usable / moves + CLOCK_INCREMENT_SHARE * inc;
    double hard = soft * CLOCK_HARD_FACTOR;
    const double cap = usable * (moves == 1 ? CLOCK_LAST_MOVE_SHARE : CLOCK_HARD_SHARE);
    if (hard > cap) hard = cap;
    if (soft > hard) soft = hard;
    TimePlan plan;
    plan.limited = true;
    plan.hard = hard;
    plan.soft = soft;
    plan.scaled = true;
    // The overhead stays in hand even when the first iteration is cut.
    plan.first_iteration = at_least_minimum(time - overhead);
    return plan;
}

}  // namespace

ClockRule clock_rule(const SearchSettings& settings) {
    return settings.mode == PlayingMode::MODERN && settings.modern.time_use ? ClockRule::MODERN : ClockRule::CLASSIC;
}

double classic_time_limit(double time, double inc, int movestogo) {
    if (movestogo <= 0) movestogo = DEFAULT_MOVES_TO_GO;
    if (inc < 0.0) inc = 0.0;
    const double usable = time - TIME_RESERVE;
    double limit = (usable + inc * (movestogo - 1)) / movestogo;
    if (limit > usable) limit = usable;
    if (limit < 0.0) limit = 0.0;
    return limit;
}

TimePlan time_plan(const ClockWords& words, int side, ClockRule rule, double overhead) {
    const bool white = side == WHITE;
    const double time = white ? words.wtime : words.btime;
    const double inc = white ? words.winc : words.binc;
    // A move time or no own clock: Modern plays by Classic's rule too.
    TimePlan plan = rule == ClockRule::MODERN && words.movetime < 0.0 && time >= 0.0
                        ? modern_plan(time, inc, words.movestogo, overhead)
                        : classic_plan(time, inc, words);
    plan.from_start = plan.limited && !words.infinite && !words.ponder;
    return plan;
}

double stability_scale(int stable_iterations) {
    using namespace modern;
    if (stable_iterations >= STABLE_ITERATIONS) return SETTLED_SCALE;
    return UNSETTLED_SCALE - (UNSETTLED_SCALE - SETTLED_SCALE) * stable_iterations / STABLE_ITERATIONS;
}

double node_share_scale(double best_move_share) {
    using namespace modern;
    if (best_move_share < 0.0) best_move_share = 0.0;
    if (best_move_share > 1.0) best_move_share = 1.0;
    return NODE_SHARE_SCALE_BASE - NODE_SHARE_SCALE_SLOPE * best_move_share;
}

bool may_start_iteration(const TimePlan& plan, bool running, double elapsed, int stable_iterations,
                         double best_move_share) {
    if (!running) return true;
    double soft = plan.scaled ? plan.soft * stability_scale(stable_iterations) : plan.soft;
    if (plan.scaled && plan.node_scaled) soft *= node_share_scale(best_move_share);
    return soft > elapsed;
}

bool hard_limit_past(const TimePlan& plan, bool running, bool iteration_done, double elapsed) {
    if (!running) return false;
    if (iteration_done) return elapsed >= plan.hard;
    return plan.first_iteration >= 0.0 && elapsed >= plan.first_iteration;
}
