// The search record's reset, the stopwatch, the statistics and the periodic
// check.
#include "search/records.h"

#include <ctime>
#include <thread>

#include "search/threads.h"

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

}  // namespace

const network::Network* search_network(const SearchSettings& settings) {
    if (settings.mode != PlayingMode::MODERN || !settings.modern.evaluation || !settings.modern.network_evaluation)
        return nullptr;
    return settings.network != nullptr ? settings.network : &network::builtin_network();
}

void search_reset(Search& search) {
    search.abort_search = false;
    search.iteration_done = false;
    search.control = {false, false};
    search.plan = TimePlan{};
    search.poll = {CHECK_PERIOD - 1, CHECK_PERIOD, 0.0, 0.0};
    search.stats = {0, 0, 0.0, 0.0, 0.0, 0};
    search.tt_used = 0;
    search.seldepth = 0;
    search.current_move = 0;
    search.current_move_index = 0;
    search.best.move = 0;
    search.best.value = 0;
    search.best.bound = 0;
    search.best.pv[0] = MOVE_NONE;
    search.line = 0;
    search.line_count = 1;
    search.root_legal_moves = 0;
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

double stopwatch_cpu_load(const Stopwatch& watch, int threads) {
    const double real = stopwatch_elapsed(watch);
    double cpu = watch.elapsed_cpu;
    if (watch.running) cpu += cpu_clock() - watch.start_cpu;
    if (cpu < 0.0) cpu = 0.0;
    cpu /= threads;
    if (real <= 0.0 || cpu <= 0.0) return 0.0;
    const double load = cpu / real;
    return load > MAX_CPU_LOAD ? MAX_CPU_LOAD : load;
}

void search_update_stats(Search& search) {
    SearchStats& stats = search.stats;
    stats.all_nodes = stats.nodes;
    stats.all_tt_used = search.tt_used;
    int threads = 1;
    if (search.threads != nullptr && threads_searching(*search.threads)) {
        stats.all_nodes += threads_nodes(*search.threads);
        stats.all_tt_used += threads_tt_used(*search.threads);
        threads = threads_count(*search.threads);
    }
    stats.elapsed = stopwatch_elapsed(search.stopwatch);
    stats.nps = stats.elapsed >= NPS_MIN_ELAPSED ? static_cast<double>(stats.all_nodes) / stats.elapsed : 0.0;
    stats.cpu_load = stopwatch_cpu_load(search.stopwatch, threads);
}

namespace {

// Refreshes the statistics; reports progress when the interval has passed.
void send_progress(Search& search) {
    search_update_stats(search);
    if (search.poll.last_progress_time + PROGRESS_INTERVAL <= search.stats.elapsed) {
        search.poll.last_progress_time = search.stats.elapsed;
        if (search.hooks->progress != nullptr) search.hooks->progress(search.hooks->context, search);
    }
}

bool search_must_end(const Search& search) {
    const SearchControl& control = search.control;
    if (control.stop_requested) return true;
    const SearchLimits& limits = search.limits;
    if (search.iteration_done && limits.nodes_limited && search.stats.nodes >= limits.node_limit) return true;
    // A helper that has completed the depth asked for answers the search
    // (one line only: helpers search a single line).
    if (limits.depth_limited && search.line_count == 1 && search.threads != nullptr &&
        threads_searching(*search.threads) && threads_depth_done(*search.threads) >= limits.depth_limit)
        return true;
    return hard_limit_past(search.plan, control.time_limited, search.iteration_done, search.stats.elapsed);
}

}  // namespace

void periodic_check(Search& search) {
    if (search.share != nullptr) {
        HelperShare& share = *search.share;
        share.nodes.store(search.stats.nodes, std::memory_order_relaxed);
        share.tt_used.store(search.tt_used, std::memory_order_relaxed);
        if (share.stop.load(std::memory_order_relaxed)) search.abort_search = true;
        if (share.yields) std::this_thread::yield();
        return;
    }
    // Polling waits for the clock; the node limit does not.
    if (stopwatch_elapsed(search.stopwatch) >= search.poll.next_poll_time) {
        send_progress(search);
        search.poll.next_poll_time = search.stats.elapsed + POLL_INTERVAL;
        if (search.hooks->poll != nullptr) search.hooks->poll(search.hooks->context, search);
    }
    if (search_must_end(search))
        search.abort_search = true;
    else
        schedule_node_limit_check(search);
}

bool node_check_due(Search& search) {
    if (search.abort_search) {
        search.stats.nodes--;
        return true;
    }
    search.poll.nodes_before_check += search.poll.check_period;
    periodic_check(search);
    // The countdown stays run out, so that every node on the way back up
    // comes here and gives up at once.
    if (search.abort_search) search.poll.nodes_before_check = -1;
    return search.abort_search;
}

void schedule_node_limit_check(Search& search) {
    if (!search.limits.nodes_limited) return;
    const std::int64_t left = search.limits.node_limit - search.stats.nodes;
    if (left > 0 && left <= search.poll.nodes_before_check) search.poll.nodes_before_check = static_cast<int>(left - 1);
}
