// The engine-wide search records: limits and control of the running search,
// its state and best line, the settings read once per search, the stopwatch,
// the statistics, and the periodic check that polls the input and the clock.
#pragma once

#include <cstdint>

#include "base/score.h"
#include "board/types.h"
#include "movegen/move_list.h"
#include "search/pv.h"

struct EvalCache;

inline constexpr int CHECK_PERIOD = 100000;       // nodes between two periodic checks
inline constexpr double PROGRESS_INTERVAL = 1.0;  // seconds between progress lines

struct Stopwatch {
    double start_real;
    double start_cpu;
    double elapsed_real;
    double elapsed_cpu;
    bool running;
};

struct SearchLimits {
    bool depth_limited;
    int depth_limit;
    bool time_limited;
    double time_limit;  // seconds
    // The search is being abandoned: set by the periodic check, and every
    // search function returns at once on seeing it, storing and recording
    // nothing on the way up, so the driver keeps what the root had recorded.
    bool abort_search;
    bool iteration_done;
    bool stop_requested;
    int check_countdown;
    int check_period;
    double last_progress_time;
};

struct SearchState {
    Stopwatch stopwatch;
    std::int64_t nodes;
    double elapsed;
    double nps;
    double cpu_load;
    MoveList root_list;
    int current_move;
    int current_move_index;
    int best_move;
    int best_value;
    int best_bound;
    int best_depth;
    Move best_pv[PV_SIZE];
};

enum class NullMoveMode { ALWAYS, FAIL_HIGH, NEVER };

// The search options as read at the start of a search.
struct SearchSettings {
    bool aspiration_search;
    int aspiration_window;
    bool complete_pv;
    NullMoveMode null_move;
    int null_move_reduction;
    bool pawn_push_extension;
    bool single_reply_extension;
    int checks_at_depth_zero;  // checks_left for quiescence entered at depth 0
    int checks_below_null;     // checks_left for the null move's own quiescence
};

inline constexpr int ASPIRATION_WINDOW_MIN = 1;
inline constexpr int ASPIRATION_WINDOW_MAX = 300;
inline constexpr int NULL_MOVE_REDUCTION_MIN = 1;
inline constexpr int NULL_MOVE_REDUCTION_MAX = 3;

extern SearchLimits search_limits;
extern SearchState search_state;
extern SearchSettings search_settings;
// The evaluation's caches of the one search.
extern EvalCache search_eval_cache;

// A search is running inside "go": a nested "go" arriving through the
// periodic check is ignored.
extern bool search_running;
// The periodic check runs the commands waiting on standard input; off for the
// bench, whose input is no protocol. The search is the same either way.
extern bool search_reads_input;

void search_state_reset();
// Fills search_settings from the option table, values clamped to their ranges.
void read_search_settings();

void stopwatch_start(Stopwatch& watch);
double stopwatch_elapsed(const Stopwatch& watch);
double stopwatch_cpu_load(const Stopwatch& watch);

void search_update_stats();
void send_progress();
// Polls clock and input; sets abort_search when the search must end.
void periodic_check();

// Counted at the entry of every root, main, verification and quiescence node.
inline void count_node() {
    search_state.nodes++;
    search_limits.check_countdown--;
}
