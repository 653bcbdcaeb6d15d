// The main search's statistics and periodic check, and a helper's.
#include "search/main_search.h"

#include <thread>

#include "search/clock.h"
#include "search/records.h"
#include "search/threads.h"

namespace {

// In seconds. Below this, search_update_stats gives a speed of 0.0, which also keeps a zero
// elapsed time out of the division.
constexpr double NPS_MIN_ELAPSED = 1.0;

}  // namespace

void search_reset(Search& search) {
    // Comes first so that the assignments below hold whatever it leaves in those fields.
    worker_reset(search);
    // Worker 0: the main search itself, with the main thread's check.
    search.main = &search;
    // helper_periodic_check dereferences share untested, so a null share goes with the main
    // thread's check set below.
    search.share = nullptr;
    search.periodic_check = main_periodic_check;
    search.control = {false, false};
    search.plan = TimePlan{};
    search.line_count = 1;
}

void search_update_stats(Search& search) {
    SearchStats& stats = search.stats;
    // Restarts from this search's own count, so repeated calls do not add the helpers twice.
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
        // Counted from this report, not from when it was due, so a late one is not followed by a
        // burst.
        search.poll.last_progress_time = search.stats.elapsed;
        if (search.hooks->progress != nullptr) search.hooks->progress(search.hooks->context, search);
    }
}

bool search_must_end(const Search& search) {
    const SearchControl& control = search.control;
    if (control.stop_requested) return true;
    const SearchLimits& limits = search.limits;
    // Tests the main search's own nodes, not all_nodes; until iteration_done is set, the search
    // runs past the limit.
    if (search.iteration_done && limits.nodes_limited && search.stats.nodes >= limits.node_limit) return true;
    // A helper that has completed the depth asked for answers the search
    // (one line only: helpers search a single line).
    if (limits.depth_limited && search.line_count == 1 && search.threads != nullptr &&
        threads_searching(*search.threads) && threads_depth_done(*search.threads) >= limits.depth_limit)
        return true;
    // The elapsed time is the one search_update_stats last stored, not a fresh clock reading.
    return hard_limit_past(search.plan, control.time_limited, search.iteration_done, search.stats.elapsed);
}

}  // namespace

void helper_periodic_check(SearchWorker& worker) {
    HelperShare& share = *worker.share;
    // Relaxed order suffices for separate counters, but a reader may see a new node count beside
    // an old tt_used.
    share.nodes.store(worker.stats.nodes, std::memory_order_relaxed);
    share.tt_used.store(worker.tt_used, std::memory_order_relaxed);
    if (share.stop.load(std::memory_order_relaxed)) worker.abort_search = true;
    if (share.yields) std::this_thread::yield();
}

void main_periodic_check(SearchWorker& worker) {
    Search& search = *worker.main;
    // Polling waits for the clock; the node limit does not.
    if (stopwatch_elapsed(search.stopwatch) >= search.poll.next_poll_time) {
        // Must precede the next line, which needs the elapsed time refreshed here.
        send_progress(search);
        search.poll.next_poll_time = search.stats.elapsed + POLL_INTERVAL;
        // Runs before search_must_end, so a stop requested inside the hook takes effect in this
        // same check.
        if (search.hooks->poll != nullptr) search.hooks->poll(search.hooks->context, search);
    }
    if (search_must_end(search))
        search.abort_search = true;
    else
        schedule_node_limit_check(search);
}

void schedule_node_limit_check(Search& search) {
    if (!search.limits.nodes_limited) return;
    const std::int64_t left = search.limits.node_limit - search.stats.nodes;
    // With a limit of 10000 and 9990 nodes searched, left is 10: a countdown of 50 drops to 9, one
    // of 5 stays. Once the limit is passed, the countdown is left alone. The cast cannot overflow,
    // as left is no larger than an int here.
    if (left > 0 && left <= search.poll.nodes_before_check) search.poll.nodes_before_check = static_cast<int>(left - 1);
}
