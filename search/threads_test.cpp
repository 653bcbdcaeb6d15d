// Searches with helper threads: a legal best move and a line of legal moves
// at every thread count, every limit ends every thread, one thread after more
// is the single-threaded search node for node, and many short searches leave
// no thread and no memory behind.
#include "search/threads.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/make_move.h"
#include "movegen/legal_move.h"
#include "movegen/move_list.h"
#include "search/bench_positions.h"
#include "search/driver.h"
#include "search/modern/history.h"
#include "search/modern/search.h"
#include "search/records.h"
#include "search/tt.h"
#include "testing/search_support.h"

namespace {

#ifdef KORVEL_SANITIZED
constexpr int DEPTH = 6;
#else
constexpr int DEPTH = 6;
#endif

// A search record, a table and helper threads of the test's own.
struct ThreadedSearch {
    HashTable table{};
    Search search{};
    SearchHooks hooks{};
    SearchThreads threads;
};

ThreadedSearch& state() {
    static ThreadedSearch s;
    return s;
}

void search(ThreadedSearch& s, const Board& board, const SearchLimits& limits) {
    run_search(s.search, board, limits, test_settings(), s.hooks);
}

SearchLimits depth_limits(int depth) {
    SearchLimits limits;
    limits.depth_limited = true;
    limits.depth_limit = depth;
    return limits;
}

bool in_list(const MoveList& list, int move) {
    for (int i = 0; i < list.count; i++) {
        if (list.moves[i] == move) return true;
    }
    return false;
}

// Every helper has finished its search and published its final counts, and
// the main thread's statistics include them.
void expect_all_finished(const ThreadedSearch& s) {
    EXPECT_EQ(s.threads.running, 0);
    std::int64_t helper_nodes = 0;
    for (const auto& helper : s.threads.helpers) {
        EXPECT_EQ(helper->share.nodes.load(), helper->worker.stats.nodes);
        helper_nodes += helper->worker.stats.nodes;
    }
    if (threads_searching(s.threads)) {
        EXPECT_EQ(s.search.stats.all_nodes, s.search.stats.nodes + helper_nodes);
    } else {
        EXPECT_EQ(s.search.stats.all_nodes, s.search.stats.nodes);
    }
}

// The helper threads alive in the process, by their name, and the test's own
// thread: whatever else the runtime runs (a sanitizer's thread) is not counted.
int live_threads() {
    int count = 1;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return -1;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        char name[64] = {};
        const std::string path = std::string("/proc/self/task/") + entry->d_name + "/comm";
        if (FILE* comm = std::fopen(path.c_str(), "r")) {
            if (std::fgets(name, sizeof name, comm) != nullptr &&
                std::string(name) == std::string(HELPER_THREAD_NAME) + "\n")
                count++;
            std::fclose(comm);
        }
    }
    closedir(tasks);
    return count;
}

ThreadedSearch& start(int thread_count) {
    ThreadedSearch& s = state();
    hash_alloc(s.table, default_hash_megabytes());
    hash_clear(s.table);
    s.search.tt = &s.table;
    s.search.threads = &s.threads;
    s.hooks = SearchHooks{};
    threads_resize(s.threads, thread_count, &s.table);
    return s;
}

long resident_kilobytes() {
    long pages = 0, resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return -1;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = -1;
    std::fclose(statm);
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// In both modes: Modern's helpers choose their own depths and its answer
// may come from any thread.
TEST(Threads, BestMoveAndLineAreLegalAtEveryThreadCount) {
    static Board board, line_board;
    SearchSettings modern = test_settings();
    modern.mode = PlayingMode::MODERN;
    for (const SearchSettings& settings : {test_settings(), modern})
        for (int thread_count : {2, 3, 4, 8}) {
            ThreadedSearch& s = start(thread_count);
            ASSERT_EQ(threads_total(s.threads), thread_count);
            for (int i = 0; i < static_cast<int>(std::size(BENCH_POSITIONS)); i += 3) {
                const char* fen = BENCH_POSITIONS[i];
                SCOPED_TRACE(std::string(fen) + " threads " + std::to_string(thread_count) +
                             (settings.mode == PlayingMode::MODERN ? " modern" : " classic"));
                board_from_fen(board, fen);
                run_search(s.search, board, depth_limits(DEPTH - 1), settings, s.hooks);
                // Every thread has left the depth it searched.
                for (int depth = 0; depth < COUNTED_DEPTHS; depth++) EXPECT_EQ(threads_at_depth(s.threads, depth), 0);
                expect_all_finished(s);
                MoveList legal;
                gen_legal_moves(board, legal);
                if (legal.count == 0) {
                    EXPECT_EQ(s.search.best.move, MOVE_NONE);
                    continue;
                }
                ASSERT_TRUE(in_list(legal, s.search.best.move)) << move_text(s.search.best.move);
                EXPECT_EQ(s.search.best.pv[0], s.search.best.move);
                EXPECT_EQ(s.search.best.depth, DEPTH - 1);
                for (const auto& helper : s.threads.helpers) EXPECT_LE(helper->share.depth_done.load(), DEPTH - 1);
                // The line is a sequence of legal moves from the root.
                line_board = board;
                for (int ply = 0; ply < PV_SIZE && s.search.best.pv[ply] != MOVE_NONE; ply++) {
                    const int move = s.search.best.pv[ply];
                    MoveList replies;
                    gen_legal_moves(line_board, replies);
                    ASSERT_TRUE(in_list(replies, move)) << "ply " << ply << " " << move_text(move);
                    UndoRecord undo;
                    make_move(line_board, undo, move);
                }
            }
        }
}

// The limits a "go" can set, and a "stop" and a "ponderhit" from the main
// thread's poll: each ends the search with every helper finished.
TEST(Threads, EveryLimitEndsEveryThread) {
    static Board board;
    board_from_fen(board, BENCH_POSITIONS[8]);
    ThreadedSearch& s = start(4);

    SearchLimits time_limit;
    // 2.5 s on the clock: a 50 ms limit (Classic keeps a second and spends
    // a thirtieth of the rest), the first iteration not cut for seconds.
    time_limit.clock.wtime = time_limit.clock.btime = 2.5;
    SearchLimits node_limit;
    node_limit.nodes_limited = true;
    node_limit.node_limit = 150000;
    SearchLimits pondering;  // no limit until "ponderhit"
    // One second on the clock: nothing to spend (Classic keeps a second),
    // and the first iteration is not cut for most of it.
    pondering.clock.wtime = pondering.clock.btime = 1.0;
    pondering.clock.ponder = true;
    SearchLimits infinite;
    struct Case {
        const char* name;
        SearchLimits limits;
        void (*poll)(void*, Search&);
    };
    const Case cases[] = {
        {"depth", depth_limits(DEPTH), nullptr},
        {"time", time_limit, nullptr},
        {"nodes", node_limit, nullptr},
        {"stop", infinite, [](void*, Search& search) { search.control.stop_requested = true; }},
        {"ponderhit", pondering, [](void*, Search& search) { search.control.time_limited = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.hooks.poll = c.poll;
        search(s, board, c.limits);
        // "stop" ends even the first iteration; the others wait for it.
        if (std::string(c.name) != "stop") {
            EXPECT_TRUE(s.search.iteration_done);
        }
        EXPECT_NE(s.search.best.move, MOVE_NONE);
        expect_all_finished(s);
        EXPECT_TRUE(threads_searching(s.threads));
    }
    // The node limit counts the main thread's nodes.
    s.hooks.poll = nullptr;
    search(s, board, node_limit);
    EXPECT_GE(s.search.stats.nodes, node_limit.node_limit);
    EXPECT_GT(s.search.stats.all_nodes, s.search.stats.nodes);
}

// A depth-limited search ends once any thread has completed the depth, with
// that thread's line. In this ending the main thread, meeting the helpers'
// deeper mates in the table, used to take a minute for depth 14 in a few runs
// of forty, where alone it takes a fifth of a second.
TEST(Threads, ADepthIsReachedOnceWhicheverThreadGetsThereFirst) {
    static Board board;
    board_from_fen(board, "8/8/8/3k4/8/8/8/3KQ3 w - - 0 1");
    ThreadedSearch& s = start(4);
    SearchSettings settings = test_settings();
    settings.mode = PlayingMode::MODERN;
#ifdef KORVEL_SANITIZED
    constexpr int RUNS = 3, KQK_DEPTH = 10;
#else
    constexpr int RUNS = 12, KQK_DEPTH = 14;
#endif
    for (int run = 0; run < RUNS; run++) {
        SCOPED_TRACE(run);
        hash_clear(s.table);
        run_search(s.search, board, depth_limits(KQK_DEPTH), settings, s.hooks);
        expect_all_finished(s);
        EXPECT_EQ(s.search.best.depth, KQK_DEPTH);
        EXPECT_EQ(s.search.best.pv[0], s.search.best.move);
        // A few million nodes at most: the runs that went wrong took hundreds of millions.
        EXPECT_LT(s.search.stats.all_nodes, 30'000'000);
    }
}

// Modern's "Best Thread" rule: a helper's completed line replaces the main
// thread's when it is deeper, or as deep and higher; among several helpers
// the deepest, then the highest, and a helper that completed nothing never.
TEST(Threads, TheBetterLineIsTheDeepestThenTheHighest) {
    ThreadedSearch& s = start(4);
    struct Helper {
        int depth_done, depth, value;
    };
    struct Case {
        int main_depth, main_value;
        Helper helpers[3];
        int chosen;  // the helper (1 to 3) whose line wins, 0: the main thread's
    };
    const Case cases[] = {
        {8, 30, {{8, 8, 10}, {7, 7, 90}, {8, 8, 30}}, 0},   // none deeper or as deep and higher
        {8, 30, {{8, 8, 10}, {9, 9, -50}, {8, 8, 40}}, 2},  // the deeper wins whatever its value
        {8, 30, {{8, 8, 31}, {8, 8, 45}, {8, 8, 40}}, 2},   // as deep: the highest
        {8, 30, {{9, 9, 31}, {10, 10, -5}, {9, 9, 40}}, 2},
        {0, 0, {{3, 3, -20}, {0, 0, 0}, {2, 2, 50}}, 1},     // the main thread completed nothing
        {5, 0, {{0, 9, 500}, {0, 9, 500}, {0, 9, 500}}, 0},  // nothing completed: old lines do not count
        {6, -20, {{6, 6, -19}, {6, 6, -19}, {5, 5, 100}}, 1},
    };
    s.threads.searching = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        for (int i = 0; i < 3; i++) {
            HelperThread& helper = *s.threads.helpers[i];
            helper.share.depth_done.store(c.helpers[i].depth_done);
            helper.worker.completed = BestLine{};
            helper.worker.completed.move = c.helpers[i].depth_done > 0 || c.helpers[i].depth > 0 ? 100 + i : 0;
            helper.worker.completed.depth = c.helpers[i].depth;
            helper.worker.completed.value = c.helpers[i].value;
        }
        const BestLine* line = threads_better_line(s.threads, c.main_depth, c.main_value);
        if (c.chosen == 0) {
            EXPECT_EQ(line, nullptr);
        } else {
            EXPECT_EQ(line, &s.threads.helpers[c.chosen - 1]->worker.completed);
        }
    }
    for (auto& helper : s.threads.helpers) helper->share.depth_done.store(0);
}

// Modern's "Helper Depths" at 4 threads: a depth that 2 threads search is
// crowded and skipped, one that 1 searches is not; the first iteration and
// the deepest are never skipped, and nothing follows the deepest.
TEST(Threads, AHelperSkipsTheDepthsHalfTheThreadsSearch) {
    ThreadedSearch& s = start(4);
    struct Case {
        int at_depth[8];  // threads searching depths 0 to 7
        int done, deepest, next;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0}, 0, 7, 1}, {{0, 4, 0, 0, 0, 0, 0, 0}, 0, 7, 1}, {{0, 0, 0, 0, 0, 1, 0, 0}, 4, 7, 5},
        {{0, 0, 0, 0, 0, 2, 0, 0}, 4, 7, 6}, {{0, 0, 0, 0, 0, 2, 3, 0}, 4, 7, 7}, {{0, 0, 0, 0, 0, 2, 3, 4}, 4, 7, 7},
        {{0, 0, 0, 0, 0, 2, 1, 0}, 4, 7, 6}, {{0, 0, 0, 0, 0, 0, 0, 0}, 7, 7, 8}, {{0, 0, 3, 0, 0, 0, 0, 0}, 1, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        for (int depth = 0; depth < 8; depth++) s.threads.at_depth[depth].store(c.at_depth[depth]);
        EXPECT_EQ(helper_next_depth(s.threads, c.done, c.deepest), c.next);
    }
    for (auto& count : s.threads.at_depth) count.store(0);
}

// One thread after a search with more, the table cleared: the search of one
// thread with no helper threads at all, node for node.
TEST(Threads, OneThreadAgainIsTheSingleThreadedSearch) {
    static Board board;
    std::vector<SearchOutcome> alone;
    search_test_start();
    for (int i = 0; i < static_cast<int>(std::size(BENCH_POSITIONS)); i += 4)
        alone.push_back(search_position(BENCH_POSITIONS[i], DEPTH));

    for (int helpers_first : {4, 2}) {
        ThreadedSearch& s = start(helpers_first);
        board_from_fen(board, BENCH_POSITIONS[0]);
        search(s, board, depth_limits(DEPTH));
        threads_resize(s.threads, 1, &s.table);
        EXPECT_EQ(live_threads(), 1);
        for (int i = 0, k = 0; i < static_cast<int>(std::size(BENCH_POSITIONS)); i += 4, k++) {
            SCOPED_TRACE(BENCH_POSITIONS[i]);
            board_from_fen(board, BENCH_POSITIONS[i]);
            hash_clear(s.table);
            search(s, board, depth_limits(DEPTH));
            EXPECT_EQ(s.search.stats.nodes, alone[k].nodes);
            EXPECT_EQ(s.search.stats.all_nodes, alone[k].nodes);
            EXPECT_EQ(s.search.best.move, alone[k].best_move);
            EXPECT_EQ(s.search.best.value, alone[k].best_value);
        }
    }
}

// Many very short searches at eight threads, and changes of the count: the
// threads are the ones the count asks for, no more, and memory stays put.
TEST(Threads, ThousandShortSearchesLeaveNothingBehind) {
    // The positions whose one-ply search is shortest: on a small machine the
    // helpers share the cores with the main thread, and the whole test costs
    // a multiple of the main thread's searches.
    constexpr std::int64_t SHORT_SEARCH_NODES = 300;
    static Board boards[std::size(BENCH_POSITIONS)];
    int short_count = 0;
    ThreadedSearch& s = start(1);
    for (const char* fen : BENCH_POSITIONS) {
        board_from_fen(boards[short_count], fen);
        search(s, boards[short_count], depth_limits(1));
        if (s.search.stats.nodes <= SHORT_SEARCH_NODES && s.search.root_list.count > 1) short_count++;
    }
    ASSERT_GE(short_count, 10);

    threads_resize(s.threads, 8, &s.table);
    ASSERT_EQ(live_threads(), 8);
    constexpr int SEARCHES = 1000;
    constexpr int WARM_UP = 100;
    constexpr long GROWTH_ALLOWED_KB = 1024;
    long resident_after_warm_up = 0;
    for (int i = 0; i < SEARCHES; i++) {
        if (i == WARM_UP) resident_after_warm_up = resident_kilobytes();
        search(s, boards[i % short_count], depth_limits(1));
        ASSERT_EQ(s.threads.running, 0) << "search " << i;
        ASSERT_TRUE(threads_searching(s.threads));
    }
    EXPECT_EQ(live_threads(), 8);
    EXPECT_LE(resident_kilobytes() - resident_after_warm_up, GROWTH_ALLOWED_KB);

    for (int count : {3, 8, 1, 5, 5, 2, 8}) {
        threads_resize(s.threads, count, &s.table);
        EXPECT_EQ(live_threads(), count);
        search(s, boards[0], depth_limits(2));
        expect_all_finished(s);
    }
    threads_shutdown(s.threads);
    EXPECT_EQ(live_threads(), 1);
}

}  // namespace

namespace {

template <class Table>
bool same_bytes(const Table& a, const Table& b) {
    return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof a) == 0;
}

const Board& middlegame() {
    static Board board;
    board_from_fen(board, BENCH_POSITIONS[8]);
    return board;
}

// Modern with the hand-written evaluation, so that its cache fills.
SearchSettings hand_written_modern() {
    SearchSettings modern;
    modern.mode = PlayingMode::MODERN;
    modern.modern.network_evaluation = false;
    return modern;
}

// "Clear Hash" is a loop over the workers: after a Classic and a Modern
// search (hand-written evaluation) on three threads, every worker has full
// tables, and worker_clear_tables leaves each one's as a cleared worker's.
TEST(Threads, ClearingAWorkerEmptiesEveryTableOfIt) {
    const Board& board = middlegame();
    ThreadedSearch& s = start(3);
    const SearchSettings modern = hand_written_modern();
    run_search(s.search, board, depth_limits(DEPTH), SearchSettings{}, s.hooks);
    run_search(s.search, board, depth_limits(DEPTH), modern, s.hooks);
    static SearchWorker cleared;
    worker_clear_tables(cleared);
    std::vector<SearchWorker*> workers = {&s.search};
    for (auto& helper : s.threads.helpers) workers.push_back(&helper->worker);
    for (SearchWorker* w : workers) {
        // On a busy machine a helper may start after the main thread has
        // finished and touch nothing; the main thread always searches.
        if (w == &s.search) {
            EXPECT_FALSE(same_bytes(w->eval_cache, cleared.eval_cache));
            EXPECT_FALSE(same_bytes(w->modern_eval_cache, cleared.modern_eval_cache));
            EXPECT_FALSE(same_bytes(w->stack, cleared.stack));
        }
        // The tables that outlive a search, written whether or not this one
        // wrote there (its shallow nodes may all be answered by the table).
        w->history.capture[0][0][0] = 1;
        w->correction.entries[0][0] = 1;
        worker_clear_tables(*w);
        EXPECT_TRUE(same_bytes(w->eval_cache, cleared.eval_cache));
        EXPECT_TRUE(same_bytes(w->modern_eval_cache, cleared.modern_eval_cache));
        EXPECT_TRUE(same_bytes(w->ordering, cleared.ordering));
        EXPECT_TRUE(same_bytes(w->stack, cleared.stack));
        EXPECT_TRUE(same_bytes(w->history, cleared.history));
        EXPECT_TRUE(same_bytes(w->correction, cleared.correction));
    }
}

// Modern's histories go into the next search whole with "Modern Keep
// History", and are emptied at its start without.
TEST(Threads, ModernHistoriesOutliveASearchOnlyWhenKept) {
    const Board& board = middlegame();
    ThreadedSearch& s = start(1);
    SearchSettings modern = hand_written_modern();
    for (const bool keep : {true, false}) {
        modern.modern.keep_history = keep;
        // Each search from an empty table, so that it learns (the last
        // one's entries would answer its shallow nodes).
        hash_clear(s.table);
        run_search(s.search, board, depth_limits(DEPTH), modern, s.hooks);
        static modern::History learnt, cleared;
        learnt = s.search.history;
        modern::history_clear(cleared);
        ASSERT_FALSE(same_bytes(learnt, cleared));
        modern::SEARCH.prepare(s.search);
        EXPECT_TRUE(same_bytes(s.search.history, keep ? learnt : cleared)) << keep;
    }
}

}  // namespace
