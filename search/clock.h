// The search's clock: the "go" clock words turned into a time plan by the
// rule of the playing mode (Classic's or Modern's), and the two questions
// the search asks it (may a new iteration start; is the hard limit past).
// Pure functions of their arguments: the search brings the elapsed time.
#pragma once

struct SearchSettings;

// The clock words of a "go" line as given, for both sides: seconds, negative
// where a word is absent.
struct ClockWords {
    double wtime = -1.0, btime = -1.0, winc = -1.0, binc = -1.0;
    double movetime = -1.0;
    int movestogo = -1;
    // A held search (ponder, infinite) has its plan computed but off until
    // "ponderhit" (SearchControl::time_limited).
    bool infinite = false, ponder = false;
};

enum class ClockRule { CLASSIC, MODERN };

// How long a search may take. All times in seconds from the search's start.
struct TimePlan {
    bool limited = false;     // a move time or the own clock was given
    bool from_start = false;  // and it applies from the start (not held)
    // Once an iteration is complete, the search ends at the first periodic
    // check past this.
    double hard = 0.0;
    // No new iteration starts once this has passed; with `scaled`, times
    // stability_scale of the best move's stable iterations.
    double soft = 0.0;
    bool scaled = false;
    // With `scaled`: also times node_share_scale of the best move's share of
    // the last iteration's nodes (Modern's "Node Time").
    bool node_scaled = false;
    // Before the first iteration is complete, the search is cut past this
    // (a longer wait would lose on time or overrun a move time); negative:
    // the first iteration always completes.
    double first_iteration = -1.0;
};

// Classic's rule: no new iteration once this share of the hard limit is spent.
inline constexpr double ITERATION_TIME_SHARE = 0.6;

// The rule of the settings: Modern's when Modern mode has its "Time Use" on.
ClockRule clock_rule(const SearchSettings& settings);
// The plan for the side to move (WHITE or BLACK). The overhead (seconds,
// "Move Overhead") is kept in hand on every move by Modern's rule.
TimePlan time_plan(const ClockWords& words, int side, ClockRule rule, double overhead);
// Classic's hard limit on a clock: one share of the own remaining time with
// a reserve kept, never below 0.
double classic_time_limit(double time, double inc, int movestogo);
// Modern's soft-limit scale after this many iterations with the same best
// move: above 1 just after a change, below once it has settled.
double stability_scale(int stable_iterations);

// Modern's soft-limit scale for the share (0 to 1) of the last completed
// iteration's nodes that went to its best move: below 1 when that move took
// most of them (it is settled), above when the others took much of the work.
double node_share_scale(double best_move_share);

// running: the plan applies now (from the start, or since "ponderhit").
// best_move_share is read only by a plan with node_scaled.
bool may_start_iteration(const TimePlan& plan, bool running, double elapsed, int stable_iterations,
                         double best_move_share = 0.0);
bool hard_limit_past(const TimePlan& plan, bool running, bool iteration_done, double elapsed);
