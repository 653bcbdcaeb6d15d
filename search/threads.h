// Helper threads: searches that run beside the main search, each on its own
// record and its own copy of the root, and help it only through the shared
// transposition table. The main thread alone reads input, reports and decides
// when the search ends; the helpers start with it and stop when it stops.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "board/board.h"
#include "movegen/move_list.h"
#include "search/records.h"

struct HashTable;

inline constexpr int MAX_SEARCH_THREADS = 256;
// Nodes between a helper's looks at the stop signal: a helper's periodic
// check is one relaxed load, so it can look often and stop within a
// millisecond or so of the main thread.
inline constexpr int HELPER_CHECK_PERIOD = 1024;
inline constexpr const char* HELPER_THREAD_NAME = "korvel-helper";
// Iteration depths whose searching threads are counted (Modern's "Helper
// Depths"); deeper ones count as the last.
inline constexpr int COUNTED_DEPTHS = 64;
// A depth is crowded once this many times its searching threads reach the
// thread count (2: half of them); a helper skips a crowded depth.
inline constexpr int CROWDED_DEPTH_FACTOR = 2;

struct HelperThread {
    SearchWorker worker;  // the helper's own: ordering tables, caches, boards, statistics
    HelperShare share;
    int index;  // 1, 2, ... (the main thread is 0)
    std::thread thread;
};

struct SearchThreads {
    std::vector<std::unique_ptr<HelperThread>> helpers;
    std::mutex mutex;
    std::condition_variable wake;  // a new search to run, or the end
    std::condition_variable idle;  // the last running helper has finished its search
    // Under the mutex:
    std::uint64_t generation = 0;  // searches started; a helper runs each new one
    int running = 0;               // helpers whose search of this generation is not over
    bool quit = false;
    // The search the helpers run, written under the mutex before the
    // generation advances and read by them only until it is over.
    Board root;
    MoveList root_moves;
    SearchSettings settings;
    int depth_limit = 0;  // the deepest iteration asked for; 0: none
    // Threads (the main one included) searching each iteration depth now:
    // Modern's helpers skip a depth that half the threads already search.
    std::atomic<int> at_depth[COUNTED_DEPTHS] = {};
    // The main thread's own: helpers started for the search under way (or
    // the last one), so that its statistics include them.
    int searching = 0;

    SearchThreads() = default;
    SearchThreads(const SearchThreads&) = delete;
    SearchThreads& operator=(const SearchThreads&) = delete;
    ~SearchThreads();
};

// The hardware threads the machine reports, held to 1..MAX_SEARCH_THREADS.
int hardware_threads();

// Threads in all (the main one included), held to 1..MAX_SEARCH_THREADS; the
// helpers get workers on the table. Creates and joins threads only when the
// count changes; never while a search runs.
void threads_resize(SearchThreads& threads, int count, HashTable* tt);
// Stops and joins every helper: the state of one thread.
void threads_shutdown(SearchThreads& threads);
// Threads in all, the main one included.
int threads_total(const SearchThreads& threads);

// The main thread, once its search is set up: every helper starts searching
// root_moves (the ordered root list) on root with the same settings, and no
// deeper than depth_limit (0: no limit).
void threads_start(SearchThreads& threads, const Board& root, const MoveList& root_moves,
                   const SearchSettings& settings, int depth_limit);
// The main thread, when its search ends: signals the helpers and waits until
// every one has finished. Their counts are then final.
void threads_stop(SearchThreads& threads);
// Whether helpers were started for the search under way (or the last one).
inline bool threads_searching(const SearchThreads& threads) { return threads.searching > 0; }
// Threads of that search, the main one included.
inline int threads_count(const SearchThreads& threads) { return 1 + threads.searching; }
// The helpers' nodes and hashfull counts as last published (exact once stopped).
std::int64_t threads_nodes(const SearchThreads& threads);
int threads_tt_used(const SearchThreads& threads);
// The deepest iteration any helper has completed in the search under way.
int threads_depth_done(const SearchThreads& threads);
// Once the helpers have stopped: the line of the helper that completed the
// deepest iteration, if that is at least depth; null otherwise.
const BestLine* threads_completed_line(const SearchThreads& threads, int depth);
// Once the helpers have stopped: the helper's completed line that beats a
// line completed at depth with value (deeper, or as deep and higher; the
// deepest and then the highest of them), or null if none does.
const BestLine* threads_better_line(const SearchThreads& threads, int depth, int value);

// A thread starts or ends its search of an iteration depth; and how many
// threads search that depth now.
void threads_enter_depth(SearchThreads& threads, int depth);
void threads_leave_depth(SearchThreads& threads, int depth);
int threads_at_depth(const SearchThreads& threads, int depth);
// Modern's "Helper Depths": the depth a helper that has completed `done`
// searches next: the one after it, or past it every depth that is crowded
// (CROWDED_DEPTH_FACTOR), but never past deepest and never past depth 1
// from nothing; deepest + 1 once deepest is done.
int helper_next_depth(const SearchThreads& threads, int done, int deepest);
