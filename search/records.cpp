// The search records, the search settings, the stopwatch, the statistics and
// the periodic check.
#include "search/records.h"

#include <ctime>

#include "eval/evaluate.h"
#include "search/tt.h"
#include "shell/console.h"
#include "shell/options.h"
#include "shell/reports.h"
#include "shell/uci.h"

SearchLimits search_limits;
SearchState search_state;
SearchSettings search_settings;
EvalCache search_eval_cache;
bool search_running = false;
bool search_reads_input = true;

namespace {

constexpr double MILLISECOND = 0.001;
constexpr double NANOSECOND = 1e-9;
constexpr long NANOSECONDS_PER_MILLISECOND = 1000000;
constexpr long MILLISECONDS_PER_SECOND = 1000;
constexpr double MAX_CPU_LOAD = 1.0;
constexpr double NPS_MIN_ELAPSED = 1.0;

// Whole milliseconds of a clock that never runs backwards.
double real_clock() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long ms =
        static_cast<long long>(now.tv_sec) * MILLISECONDS_PER_SECOND + now.tv_nsec / NANOSECONDS_PER_MILLISECOND;
    return static_cast<double>(ms) * MILLISECOND;
}

double cpu_clock() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * NANOSECOND;
}

int clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

}  // namespace

void search_state_reset() {
    search_limits.depth_limited = false;
    search_limits.time_limited = false;
    search_limits.iteration_done = false;
    search_limits.stop_requested = false;
    search_limits.abort_search = false;
    search_limits.depth_limit = 0;
    search_limits.time_limit = 0.0;
    search_limits.last_progress_time = 0.0;
    search_limits.check_countdown = CHECK_PERIOD;
    search_limits.check_period = CHECK_PERIOD;
    search_state.elapsed = 0.0;
    search_state.nps = 0.0;
    search_state.cpu_load = 0.0;
    search_state.nodes = 0;
    search_state.current_move = 0;
    search_state.current_move_index = 0;
    search_state.best_move = 0;
    search_state.best_value = 0;
    search_state.best_bound = 0;
    search_state.best_pv[0] = MOVE_NONE;
}

void read_search_settings() {
    SearchSettings& s = search_settings;
    s.aspiration_search = option_bool("Aspiration Search");
    s.aspiration_window = clamp(option_int("Aspiration Window"), ASPIRATION_WINDOW_MIN, ASPIRATION_WINDOW_MAX);
    s.complete_pv = option_bool("Complete PV");

    const char* null_move = option_value("NullMove");
    if (text_equal_nocase(null_move, "Always"))
        s.null_move = NullMoveMode::ALWAYS;
    else if (text_equal_nocase(null_move, "Never"))
        s.null_move = NullMoveMode::NEVER;
    else
        s.null_move = NullMoveMode::FAIL_HIGH;
    s.null_move_reduction = clamp(option_int("NullMove Reduction"), NULL_MOVE_REDUCTION_MIN, NULL_MOVE_REDUCTION_MAX);

    s.pawn_push_extension = option_bool("PawnPush Extension");
    s.single_reply_extension = option_bool("SingleReply Extension");

    // Unrecognised text behaves as "Always".
    const char* checks = option_value("Checks in Quiescence");
    const bool after_null_only = text_equal_nocase(checks, "After NullMove");
    const bool never = text_equal_nocase(checks, "Never");
    s.checks_at_depth_zero = (after_null_only || never) ? 0 : 1;
    s.checks_below_null = never ? 0 : 1;
}

void stopwatch_start(Stopwatch& watch) {
    watch.elapsed_real = 0.0;
    watch.elapsed_cpu = 0.0;
    watch.running = true;
    watch.start_real = real_clock();
    watch.start_cpu = cpu_clock();
}

double stopwatch_elapsed(const Stopwatch& watch) {
    double elapsed = watch.elapsed_real;
    if (watch.running) elapsed += real_clock() - watch.start_real;
    return elapsed < 0.0 ? 0.0 : elapsed;
}

double stopwatch_cpu_load(const Stopwatch& watch) {
    const double real = stopwatch_elapsed(watch);
    double cpu = watch.elapsed_cpu;
    if (watch.running) cpu += cpu_clock() - watch.start_cpu;
    if (cpu < 0.0) cpu = 0.0;
    if (real <= 0.0 || cpu <= 0.0) return 0.0;
    const double load = cpu / real;
    return load > MAX_CPU_LOAD ? MAX_CPU_LOAD : load;
}

void search_update_stats() {
    search_state.elapsed = stopwatch_elapsed(search_state.stopwatch);
    search_state.nps =
        search_state.elapsed >= NPS_MIN_ELAPSED ? static_cast<double>(search_state.nodes) / search_state.elapsed : 0.0;
    search_state.cpu_load = stopwatch_cpu_load(search_state.stopwatch);
}

void send_progress() {
    search_update_stats();
    if (search_limits.last_progress_time + PROGRESS_INTERVAL <= search_state.elapsed) {
        search_limits.last_progress_time = search_state.elapsed;
        send_statistics();
    }
}

void periodic_check() {
    send_progress();
    // After a "stop" nothing more is read until the search is over.
    while (search_reads_input && !search_limits.stop_requested && stdin_has_input()) handle_command();
    if (search_limits.iteration_done &&
        (search_limits.stop_requested ||
         (search_limits.time_limited && search_state.elapsed >= search_limits.time_limit)))
        search_limits.abort_search = true;
}
