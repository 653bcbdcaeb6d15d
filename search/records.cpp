// The records' reset, the stopwatch and the node countdown's end.
#include "search/records.h"

#include <ctime>

#include "eval/evaluate.h"
#include "eval/modern.h"

namespace {

// Prepares a worker for a search, measures its real and processor time, and handles the node
// countdown when it runs out. worker_reset arms the countdown that count_and_check decrements;
// node_check_due refills it, runs the worker's periodic check and passes on whether to give up.
// Elapsed time and load are worked out on demand from the start times that stopwatch_start stores.
constexpr double MILLISECOND = 0.001;
constexpr double NANOSECOND = 1e-9;
constexpr long NANOSECONDS_PER_MILLISECOND = 1000000;
constexpr long MILLISECONDS_PER_SECOND = 1000;
constexpr double MAX_CPU_LOAD = 1.0;

// Whole milliseconds of a clock that never runs backwards.
double real_clock() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long ms =
        static_cast<long long>(now.tv_sec) * MILLISECONDS_PER_SECOND + now.tv_nsec / NANOSECONDS_PER_MILLISECOND;
    return static_cast<double>(ms) * MILLISECOND;
}

// Sums the processor time of all the process's threads, which is why stopwatch_cpu_load divides by
// the thread count.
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

void worker_reset(SearchWorker& worker) {
    worker.abort_search = false;
    worker.iteration_done = false;
    // Starting at 255, the countdown first drops below zero on the 256th node.
    worker.poll = {CHECK_PERIOD - 1, CHECK_PERIOD, 0.0, 0.0};
    worker.stats = {0, 0, 0.0, 0.0, 0.0, 0};
    worker.tt_used = 0;
    worker.seldepth = 0;
    worker.current_move = 0;
    worker.current_move_index = 0;
    worker.best.move = 0;
    worker.best.value = 0;
    worker.best.bound = 0;
    worker.best.pv[0] = MOVE_NONE;
    worker.line = 0;
    worker.root_legal_moves = 0;
}

void worker_clear_tables(SearchWorker& worker) {
    eval_cache_clear(worker.eval_cache);
    modern_cache_clear(worker.modern_eval_cache);
    ordering_clear(worker.ordering);
    modern::stack_clear(worker.stack);
    modern::history_clear(worker.history);
    worker.correction = {};
    modern::eval_hash_clear(worker.eval_hash);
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
    // The real clock moves in whole milliseconds, so elapsed time can still be 0 here and must not
    // become the divisor. Otherwise, 6 processor seconds on 4 threads over 2 real seconds give 1.5
    // / 2 = 0.75.
    if (real <= 0.0 || cpu <= 0.0) return 0.0;
    const double load = cpu / real;
    return load > MAX_CPU_LOAD ? MAX_CPU_LOAD : load;
}

bool node_check_due(SearchWorker& worker) {
    if (worker.abort_search) {
        // Takes back the count that count_and_check has just added, so nodes passed while
        // unwinding do not show in the statistics.
        worker.stats.nodes--;
        return true;
    }
    // Adding instead of assigning keeps any overshoot from count_node, which decrements without
    // testing: -1 becomes 255, but -3 becomes 253.
    worker.poll.nodes_before_check += worker.poll.check_period;
    worker.periodic_check(worker);
    // The countdown stays run out, so that every node on the way back up
    // comes here and gives up at once.
    if (worker.abort_search) worker.poll.nodes_before_check = -1;
    return worker.abort_search;
}
