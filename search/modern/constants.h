// Every constant of Modern mode's search, named, beside a line on what it
// does (centipawns and plies). Tuning Modern means editing this file and
// recording the new tool/bench-modern.signature.
#pragma once

#include <cstdint>

namespace modern {

// Reverse futility: a node whose static evaluation beats beta by this much
// per ply of depth returns it, up to this depth.
inline constexpr int REVERSE_FUTILITY_DEPTH = 7;
inline constexpr int REVERSE_FUTILITY_MARGIN = 80;

// Decided positions ("Modern Decisive Positions"): beyond this network
// value, when the side behind has only king and pawns, the hand-written
// evaluation takes over (it knows how to drive a king to the edge, which
// the network, trained without decided positions, does not); and reverse
// futility stays off while the window lies beyond the second bound, so
// that the search looks for the mate instead of pruning a position as won
// anyway.
inline constexpr int DECISIVE_NETWORK_VALUE = 500;
inline constexpr int DECISIVE_WINDOW = 600;
// Razoring: a node this far below alpha (base plus per ply) tries a
// quiescence search first and returns it when it stays below, up to this depth.
inline constexpr int RAZOR_DEPTH = 3;
inline constexpr int RAZOR_MARGIN_BASE = 150;
inline constexpr int RAZOR_MARGIN = 150;

// Futility pruning: quiet moves are skipped when the static evaluation plus
// this margin (base plus per ply) stays at or below alpha, up to this depth.
inline constexpr int FUTILITY_DEPTH = 5;
inline constexpr int FUTILITY_MARGIN_BASE = 60;
inline constexpr int FUTILITY_MARGIN = 90;

// Late move pruning: up to this depth, quiet moves after late_move_count(depth)
// are skipped.
inline constexpr int LATE_MOVE_PRUNING_DEPTH = 4;
constexpr int late_move_count(int depth) { return 3 + depth * depth; }

// Late move reductions apply from this depth on, by LMR_TABLE below.
inline constexpr int LMR_MIN_DEPTH = 3;
inline constexpr int LMR_TABLE_SIZE = 64;    // depths and move numbers in the table; larger ones use the last entry
inline constexpr double LMR_BASE = 0.75;     // reduction of the table's first entry
inline constexpr double LMR_DIVISOR = 2.25;  // ln(depth) * ln(move number) over this adds to it

// Internal iterative reduction: a node without a table move searches one ply
// shallower from this depth on.
inline constexpr int IIR_MIN_DEPTH = 4;

// Adaptive null move: the reduction is 3, plus depth over this divisor, plus
// one per this margin over beta, at most this many steps.
inline constexpr int NULL_MOVE_BASE_REDUCTION = 3;
inline constexpr int NULL_MOVE_DEPTH_DIVISOR = 4;
inline constexpr int NULL_MOVE_EVAL_DIVISOR = 200;
inline constexpr int NULL_MOVE_EVAL_STEPS = 3;

// Improving (the static value rose since the side's previous move): the
// futility margin grows by this much; a node that is not improving prunes
// after half as many quiet moves and reduces one ply more.
inline constexpr int FUTILITY_IMPROVING_MARGIN = 50;

// Pruning by exchange value: up to this depth, once a move has been
// searched, a capture losing more than SEE_CAPTURE_MARGIN * depth * depth or a
// quiet move losing more than SEE_QUIET_MARGIN * depth is skipped.
inline constexpr int SEE_PRUNING_DEPTH = 6;
inline constexpr int SEE_CAPTURE_MARGIN = 25;
inline constexpr int SEE_QUIET_MARGIN = 60;

// Delta pruning: quiescence skips a capture when the stand pat plus the
// captured piece's exchange value plus this margin stays at or below alpha.
inline constexpr int DELTA_MARGIN = 200;
// Correction history: entries per side, indexed by the pawn key's low bits,
// in 1/GRAIN centipawns, at most LIMIT either way (32 centipawns). A
// search's step is its result less the static value, times its depth, over
// DEPTH_SCALE (in centipawns), at most a quarter of the limit.
inline constexpr int CORRECTION_SIZE = 16384;
inline constexpr int CORRECTION_GRAIN = 256;
inline constexpr int CORRECTION_LIMIT = 32 * CORRECTION_GRAIN;
inline constexpr int CORRECTION_DEPTH_SCALE = 128;

// Quiet moves remembered per node for the history malus.
inline constexpr int QUIETS_KEPT = 32;

// The history tables (search/modern/history.h): every entry stays within
// [-HISTORY_MAX, HISTORY_MAX]; a cut-off at depth d adds
// min(HISTORY_BONUS_SLOPE * d - HISTORY_BONUS_OFFSET, HISTORY_BONUS_MAX) to
// the best move's entries and takes as much from the moves tried before it.
inline constexpr int HISTORY_MAX = 16384;
inline constexpr int HISTORY_BONUS_SLOPE = 300;
inline constexpr int HISTORY_BONUS_OFFSET = 250;
inline constexpr int HISTORY_BONUS_MAX = 2500;
constexpr int history_bonus(int depth) {
    const int bonus = HISTORY_BONUS_SLOPE * depth - HISTORY_BONUS_OFFSET;
    return bonus < HISTORY_BONUS_MAX ? bonus : HISTORY_BONUS_MAX;
}

// Move order scores (16 bits; the table's move 32766, killers -16000 and
// -16001): quiet moves at QUIET_ORDER_CENTRE plus their history (butterfly
// and both continuations) over QUIET_ORDER_DIVISOR; winning captures at
// GOOD_CAPTURE_BASE plus victim value times CAPTURE_VICTIM_FACTOR plus their
// capture history over GOOD_CAPTURE_HISTORY_DIVISOR; losing captures below
// every quiet move, at LOSING_CAPTURE_BASE plus victim value plus capture
// history over LOSING_CAPTURE_HISTORY_DIVISOR.
inline constexpr int QUIET_ORDER_CENTRE = -24200;
inline constexpr int QUIET_ORDER_DIVISOR = 8;
inline constexpr int GOOD_CAPTURE_BASE = 16000;
inline constexpr int CAPTURE_VICTIM_FACTOR = 8;
inline constexpr int GOOD_CAPTURE_HISTORY_DIVISOR = 4;
inline constexpr int LOSING_CAPTURE_BASE = -32200;
inline constexpr int LOSING_CAPTURE_HISTORY_DIVISOR = 32;
inline constexpr int ORDER_VICTIM_MAX = 900;  // a queen: the king is never captured
static_assert(QUIET_ORDER_CENTRE + 3 * HISTORY_MAX / QUIET_ORDER_DIVISOR < -16001,
              "quiet moves stay below the killers");
static_assert(LOSING_CAPTURE_BASE + ORDER_VICTIM_MAX + HISTORY_MAX / LOSING_CAPTURE_HISTORY_DIVISOR <
                  QUIET_ORDER_CENTRE - 3 * HISTORY_MAX / QUIET_ORDER_DIVISOR,
              "losing captures stay below the quiet moves");
static_assert(LOSING_CAPTURE_BASE - HISTORY_MAX / LOSING_CAPTURE_HISTORY_DIVISOR > -32768, "16-bit scores");
static_assert(GOOD_CAPTURE_BASE + CAPTURE_VICTIM_FACTOR * ORDER_VICTIM_MAX +
                      HISTORY_MAX / GOOD_CAPTURE_HISTORY_DIVISOR <
                  32766,
              "captures stay below the table's move");
static_assert(GOOD_CAPTURE_BASE - HISTORY_MAX / GOOD_CAPTURE_HISTORY_DIVISOR > 0,
              "winning captures stay above promotions and killers");

// Captures remembered per node for the capture history's malus.
inline constexpr int CAPTURES_KEPT = 32;

// The aspiration window: its first half-width, the widenings (each four
// times as wide, on the side that failed) before the full window, and the
// shallowest iteration that is windowed.
inline constexpr int WINDOW = 20;
inline constexpr int WINDOW_GROWTH = 4;
inline constexpr int WINDOW_TRIES = 4;
inline constexpr int WINDOW_MIN_DEPTH = 5;

// The natural logarithm, for the reduction table built at compile time.
constexpr double ln(double x) {
    const double y = (x - 1.0) / (x + 1.0);
    const double y2 = y * y;
    double term = y, sum = 0.0;
    for (int k = 1; k < 400; k += 2) {
        sum += term / k;
        term *= y2;
    }
    return 2.0 * sum;
}

// Late-move reductions by depth and move number: slow growth in both, so
// that only late moves at deep nodes lose several plies.
struct ReductionTable {
    std::int8_t r[LMR_TABLE_SIZE][LMR_TABLE_SIZE];
};
// Each logarithm is taken once: 64 x 64 pairs of series exceed clang's
// compile-time step limit.
inline constexpr ReductionTable LMR_TABLE = [] {
    double logs[LMR_TABLE_SIZE] = {};
    for (int i = 1; i < LMR_TABLE_SIZE; i++) logs[i] = ln(i);
    ReductionTable t{};
    for (int d = 1; d < LMR_TABLE_SIZE; d++)
        for (int m = 1; m < LMR_TABLE_SIZE; m++)
            t.r[d][m] = static_cast<std::int8_t>(LMR_BASE + logs[d] * logs[m] / LMR_DIVISOR);
    return t;
}();

}  // namespace modern

namespace modern {

// Modern's clock rule (search/clock.cpp). The reserve is this share of the
// clock, at most CLOCK_RESERVE_MAX seconds, plus the "Move Overhead".
inline constexpr double CLOCK_RESERVE_SHARE = 0.05;
inline constexpr double CLOCK_RESERVE_MAX = 1.0;
// The soft limit: the usable clock over this many moves (or "movestogo" if
// fewer), plus this share of the increment.
inline constexpr int CLOCK_MOVES_TO_GO = 25;
inline constexpr double CLOCK_INCREMENT_SHARE = 0.75;
inline constexpr double CLOCK_HARD_FACTOR = 4.0;      // hard limit over soft limit
inline constexpr double CLOCK_HARD_SHARE = 0.3;       // of the usable clock, at most, on one move
inline constexpr double CLOCK_LAST_MOVE_SHARE = 0.6;  // when this move is the last before the time control
// The soft limit's scale: UNSETTLED_SCALE just after the best move changed,
// falling evenly to SETTLED_SCALE once it has stayed for STABLE_ITERATIONS.
inline constexpr int STABLE_ITERATIONS = 4;
inline constexpr double UNSETTLED_SCALE = 1.4;
inline constexpr double SETTLED_SCALE = 0.55;
// "Node Time": the soft limit also times BASE - SLOPE * share, the share of
// the last completed iteration's nodes that its best move took (from 1.6
// when it took none to 0.4 when it took all; 1 at half).
inline constexpr double NODE_SHARE_SCALE_BASE = 1.6;
inline constexpr double NODE_SHARE_SCALE_SLOPE = 1.2;

}  // namespace modern
