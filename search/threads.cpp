// The helper threads: created and joined with the thread count, woken for
// every search of the main thread, and stopped and waited for at its end.
#include "search/threads.h"

#include <pthread.h>
#include <sched.h>

#include "search/driver.h"

namespace {

// The processors this process may run on.
int usable_processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Without a readable mask the reported hardware count stands in, which may be more than this
    // process can use.
    if (sched_getaffinity(0, sizeof set, &set) != 0) return hardware_threads();
    const int count = CPU_COUNT(&set);
    return count > 0 ? count : 1;
}

// A helper's life: wait for a search, run it, report that it is over. It
// runs every search started after `seen`, the count when it was created (a
// search may start before the new thread first looks).
void helper_main(SearchThreads& threads, HelperThread& helper, std::uint64_t seen) {
    std::unique_lock<std::mutex> lock(threads.mutex);
    for (;;) {
        // Comparing counts under the mutex means a notification sent before this wait is not lost:
        // the predicate is already true and the helper does not sleep.
        threads.wake.wait(lock, [&] { return threads.quit || threads.generation != seen; });
        // Tested before the new generation is taken up, so at shutdown a search that was started
        // but not yet picked up is dropped without being counted off in running.
        if (threads.quit) return;
        seen = threads.generation;
        // The job stays unchanged until every helper has reported its end.
        lock.unlock();
        // Run without the mutex, so that the helpers search at the same time and threads_shutdown
        // can take it to raise the stop flags.
        run_helper_search(helper.worker, threads.root, threads.root_moves, threads.settings, threads.depth_limit,
                          helper.share, helper.index, threads);
        lock.lock();
        // The count falls under the mutex, so the thread waiting in threads_stop sees everything
        // this helper wrote before it. With three helpers it goes 3, 2, 1, 0 and only the last one
        // notifies.
        if (--threads.running == 0) threads.idle.notify_all();
    }
}

}  // namespace

int hardware_threads() {
    const unsigned reported = std::thread::hardware_concurrency();
    // The standard library reports 0 when it cannot tell.
    if (reported < 1) return 1;
    return reported > MAX_SEARCH_THREADS ? MAX_SEARCH_THREADS : static_cast<int>(reported);
}

// Destroying a std::thread that is still joinable ends the process, so the helpers are joined
// before the members go.
SearchThreads::~SearchThreads() { threads_shutdown(*this); }

void threads_shutdown(SearchThreads& threads) {
    {
        std::lock_guard<std::mutex> lock(threads.mutex);
        threads.quit = true;
        // A search still under way (the process ends from inside one) stops first.
        for (auto& helper : threads.helpers) helper->share.stop.store(true, std::memory_order_relaxed);
    }
    threads.wake.notify_all();
    // The mutex must be free here: a woken helper has to take it again before it can see quit and
    // return.
    for (auto& helper : threads.helpers) helper->thread.join();
    threads.helpers.clear();
    std::lock_guard<std::mutex> lock(threads.mutex);
    // Left true, quit would make the helpers of the next threads_resize return at once. running is
    // cleared because a helper that left on quit did not count itself off, and threads_stop would
    // wait for it for ever.
    threads.quit = false;
    threads.running = 0;
    threads.searching = 0;
}

int threads_total(const SearchThreads& threads) { return 1 + static_cast<int>(threads.helpers.size()); }

void threads_resize(SearchThreads& threads, int count, HashTable* tt) {
    if (count < 1) count = 1;
    if (count > MAX_SEARCH_THREADS) count = MAX_SEARCH_THREADS;
    // An unchanged count keeps the helpers with their workers as they are; tt is handed only to
    // newly created ones.
    if (count == threads_total(threads)) return;
    threads_shutdown(threads);
    // Every record is allocated here, never during a search.
    const bool oversubscribed = count > usable_processors();
    // The main thread is number 0, so a count of 4 creates helpers 1 to 3, at positions 0 to 2 of
    // the vector.
    for (int i = 1; i < count; i++) {
        auto helper = std::make_unique<HelperThread>();
        helper->worker.tt = tt;
        worker_reset(helper->worker);
        helper->index = i;
        helper->share.yields = oversubscribed;
        threads.helpers.push_back(std::move(helper));
    }
    // New helpers begin from the current count, not from 0. After five searches, a helper starting
    // from 0 would at once run the old job and take running from 0 to -1.
    const std::uint64_t generation = threads.generation;
    for (auto& helper : threads.helpers) {
        HelperThread& h = *helper;
        h.thread = std::thread([&threads, &h, generation] { helper_main(threads, h, generation); });
        // Named for debuggers and process lists (and the tests, which count them).
        pthread_setname_np(h.thread.native_handle(), HELPER_THREAD_NAME);
    }
}

// The previous search must be over, since the job is overwritten in place. With no helpers running
// stays 0, and a later threads_stop returns at once.
void threads_start(SearchThreads& threads, const Board& root, const MoveList& root_moves,
                   const SearchSettings& settings, int depth_limit) {
    {
        std::lock_guard<std::mutex> lock(threads.mutex);
        threads.root = root;
        move_list_copy(threads.root_moves, root_moves);
        threads.settings = settings;
        threads.depth_limit = depth_limit;
        for (auto& helper : threads.helpers) {
            // Relaxed stores are enough: a helper reads the new generation under the same mutex,
            // and so sees these resets before it searches.
            helper->share.stop.store(false, std::memory_order_relaxed);
            helper->share.nodes.store(0, std::memory_order_relaxed);
            helper->share.tt_used.store(0, std::memory_order_relaxed);
            helper->share.depth_done.store(0, std::memory_order_relaxed);
        }
        // A thread must enter its depth after this point; an earlier entry would be wiped, and
        // leaving that depth would then take the count to -1.
        for (auto& count : threads.at_depth) count.store(0, std::memory_order_relaxed);
        threads.running = static_cast<int>(threads.helpers.size());
        threads.generation++;
    }
    threads.searching = static_cast<int>(threads.helpers.size());
    threads.wake.notify_all();
}

void threads_stop(SearchThreads& threads) {
    // Raised before the wait, as a helper without a depth limit might otherwise not finish. A
    // helper that has not woken yet still takes up the search, finds the flag set and reports its
    // end.
    for (auto& helper : threads.helpers) helper->share.stop.store(true, std::memory_order_relaxed);
    std::unique_lock<std::mutex> lock(threads.mutex);
    threads.idle.wait(lock, [&] { return threads.running == 0; });
}

std::int64_t threads_nodes(const SearchThreads& threads) {
    std::int64_t nodes = 0;
    for (const auto& helper : threads.helpers) nodes += helper->share.nodes.load(std::memory_order_relaxed);
    return nodes;
}

int threads_tt_used(const SearchThreads& threads) {
    int used = 0;
    for (const auto& helper : threads.helpers) used += helper->share.tt_used.load(std::memory_order_relaxed);
    return used;
}

int threads_depth_done(const SearchThreads& threads) {
    int deepest = 0;
    // Bounded by searching, not by the number of helpers: after a resize it is 0 until the next
    // start, so fresh helpers are not consulted.
    for (int i = 0; i < threads.searching; i++) {
        const int depth = threads.helpers[i]->share.depth_done.load(std::memory_order_relaxed);
        if (depth > deepest) deepest = depth;
    }
    return deepest;
}

const BestLine* threads_completed_line(const SearchThreads& threads, int depth) {
    const BestLine* deepest = nullptr;
    for (int i = 0; i < threads.searching; i++) {
        const HelperThread& helper = *threads.helpers[i];
        if (helper.share.depth_done.load(std::memory_order_relaxed) < depth || helper.worker.completed.move == 0)
            continue;
        // Strictly deeper, so among equally deep lines the helper with the lowest index keeps its
        // place. The pointer leads into that helper's worker and lasts only as long as the helper
        // does.
        if (deepest == nullptr || helper.worker.completed.depth > deepest->depth) deepest = &helper.worker.completed;
    }
    return deepest;
}

const BestLine* threads_better_line(const SearchThreads& threads, int depth, int value) {
    const BestLine* better = nullptr;
    for (int i = 0; i < threads.searching; i++) {
        const BestLine& line = threads.helpers[i]->worker.completed;
        // threads_start resets depth_done but not completed, so a depth_done of 0 marks a line
        // that may be left from an earlier search.
        if (line.move == 0 || threads.helpers[i]->share.depth_done.load(std::memory_order_relaxed) == 0) continue;
        const int best_depth = better != nullptr ? better->depth : depth;
        const int best_value = better != nullptr ? better->value : value;
        if (line.depth > best_depth || (line.depth == best_depth && line.value > best_value)) better = &line;
    }
    return better;
}

namespace {

// Keeps the index inside at_depth: -1 becomes 0, and 63, 64 and 70 all become 63.
int counted_depth(int depth) { return depth < 0 ? 0 : depth < COUNTED_DEPTHS ? depth : COUNTED_DEPTHS - 1; }

}  // namespace

// Must be paired with threads_leave_depth for the same depth, or the depth looks occupied until
// the next threads_start.
void threads_enter_depth(SearchThreads& threads, int depth) {
    threads.at_depth[counted_depth(depth)].fetch_add(1, std::memory_order_relaxed);
}

void threads_leave_depth(SearchThreads& threads, int depth) {
    threads.at_depth[counted_depth(depth)].fetch_sub(1, std::memory_order_relaxed);
}

int threads_at_depth(const SearchThreads& threads, int depth) {
    return threads.at_depth[counted_depth(depth)].load(std::memory_order_relaxed);
}

// With 4 threads, done 4 and deepest 7, two threads at depth 5 give 2 * 2 >= 4, so it is skipped;
// one at depth 6 gives 2 < 4, so 6 is returned. The counts may change while they are read, so two
// helpers can still pick the same depth.
int helper_next_depth(const SearchThreads& threads, int done, int deepest) {
    const int total = threads_total(threads);
    int depth = done + 1;
    while (depth > 1 && depth < deepest && CROWDED_DEPTH_FACTOR * threads_at_depth(threads, depth) >= total) depth++;
    return depth;
}
