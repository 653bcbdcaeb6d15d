// The search entry point and its hooks: reports that leave the search
// unchanged and arrive in order, a stop or "ponderhit" from the poll, and a
// second search run on its own records while the first one is polling.
#include "search/driver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "search/records.h"
#include "search/tt.h"
#include "testing/search_support.h"

namespace {

constexpr const char* KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
constexpr int KIWIPETE_POLLING_DEPTH = 5;  // more than one check period of nodes
constexpr const char* ENDGAME = "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1";

// What the hooks saw, in order.
struct Recorder {
    std::vector<int> started, done;
    std::vector<int> best_depths;
    std::vector<std::int64_t> report_nodes;  // nodes at each report, as the reports read them
    int current_moves = 0, progress = 0, polls = 0;
    std::int64_t nodes_at_first_poll = -1;
    void (*on_poll)(Recorder& recorder, Search& search) = nullptr;
};

SearchHooks recording_hooks(Recorder& recorder) {
    SearchHooks hooks;
    hooks.context = &recorder;
    hooks.iteration_start = [](void* c, const Search&, int depth) {
        static_cast<Recorder*>(c)->started.push_back(depth);
    };
    hooks.iteration_done = [](void* c, const Search& s, int depth) {
        Recorder& r = *static_cast<Recorder*>(c);
        r.done.push_back(depth);
        r.report_nodes.push_back(s.stats.nodes);
    };
    hooks.current_move = [](void* c, const Search& s) {
        Recorder& r = *static_cast<Recorder*>(c);
        r.current_moves++;
        r.report_nodes.push_back(s.stats.nodes);
    };
    hooks.best_line = [](void* c, const Search& s) {
        Recorder& r = *static_cast<Recorder*>(c);
        r.best_depths.push_back(s.best.depth);
        r.report_nodes.push_back(s.stats.nodes);
    };
    hooks.progress = [](void* c, const Search&) { static_cast<Recorder*>(c)->progress++; };
    hooks.poll = [](void* c, Search& s) {
        Recorder& r = *static_cast<Recorder*>(c);
        if (r.polls++ == 0) r.nodes_at_first_poll = s.stats.nodes;
        if (r.on_poll != nullptr) r.on_poll(r, s);
    };
    return hooks;
}

SearchLimits depth_limit(int depth) {
    SearchLimits limits;
    limits.depth_limited = true;
    limits.depth_limit = depth;
    return limits;
}

struct Outcome {
    std::int64_t nodes;
    int best_move, best_value;
};

// One search of a FEN from a cleared table on the test process's records.
Outcome run(const char* fen, const SearchLimits& limits, SearchHooks& hooks) {
    static Board board;
    board_from_fen(board, fen);
    TestSearch& t = test_search();
    hash_clear(t.table);
    run_search(t.search, board, limits, test_settings(), hooks);
    return {t.search.stats.nodes, t.search.best.move, t.search.best.value};
}

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override { search_test_start(); }
};

TEST_F(DriverTest, ReportsArriveInOrderAndLeaveTheSearchUnchanged) {
    for (const char* fen : {START_FEN, KIWIPETE, ENDGAME}) {
        SearchHooks none;
        const Outcome silent = run(fen, depth_limit(KIWIPETE_POLLING_DEPTH), none);
        Recorder recorder;
        SearchHooks hooks = recording_hooks(recorder);
        const Outcome reported = run(fen, depth_limit(KIWIPETE_POLLING_DEPTH), hooks);
        EXPECT_EQ(reported.nodes, silent.nodes) << fen;
        EXPECT_EQ(reported.best_move, silent.best_move) << fen;
        EXPECT_EQ(reported.best_value, silent.best_value) << fen;

        const std::vector<int> depths = {1, 2, 3, 4, 5};
        EXPECT_EQ(recorder.started, depths) << fen;
        EXPECT_EQ(recorder.done, depths) << fen;
        // Every iteration records a best line, at its own depth, in order.
        ASSERT_FALSE(recorder.best_depths.empty()) << fen;
        EXPECT_EQ(recorder.best_depths.front(), 1) << fen;
        EXPECT_EQ(recorder.best_depths.back(), KIWIPETE_POLLING_DEPTH) << fen;
        for (std::size_t i = 1; i < recorder.best_depths.size(); i++)
            EXPECT_LE(recorder.best_depths[i - 1], recorder.best_depths[i]) << fen;
        EXPECT_GT(recorder.current_moves, 0) << fen;
        // The statistics are refreshed before each report.
        for (std::size_t i = 1; i < recorder.report_nodes.size(); i++)
            EXPECT_LE(recorder.report_nodes[i - 1], recorder.report_nodes[i]) << fen;
        EXPECT_EQ(recorder.report_nodes.back(), reported.nodes) << fen;
    }
}

TEST_F(DriverTest, StopFromThePollEndsTheSearchAtOnceInAnyIteration) {
    Recorder recorder;
    recorder.on_poll = [](Recorder&, Search& s) { s.control.stop_requested = true; };
    SearchHooks hooks = recording_hooks(recorder);
    const Outcome stopped = run(KIWIPETE, depth_limit(MAX_ITERATION_DEPTH), hooks);
    // The first poll ended the search, and not one node was counted after it.
    EXPECT_EQ(recorder.polls, 1);
    EXPECT_GE(recorder.nodes_at_first_poll, CHECK_PERIOD);
    EXPECT_EQ(stopped.nodes, recorder.nodes_at_first_poll);
    // The abandoned iteration had started but was not reported done.
    EXPECT_EQ(recorder.started.size(), recorder.done.size() + 1);
    const Search& search = test_search().search;
    bool listed = false;
    for (int i = 0; i < search.root_list.count; i++) listed = listed || search.root_list.moves[i] == stopped.best_move;
    EXPECT_TRUE(listed);
}

TEST_F(DriverTest, StopBeforeAnyRootMoveIsScoredGivesTheFirstRootMove) {
    // Sixteen queens: the first root move's quiescence search alone runs far
    // past the first poll.
    Recorder recorder;
    recorder.on_poll = [](Recorder&, Search& s) { s.control.stop_requested = true; };
    SearchHooks hooks = recording_hooks(recorder);
    const Outcome stopped = run("rnbqkbnr/qqqqqqqq/8/8/8/8/QQQQQQQQ/RNBQKBNR w - - 0 1", depth_limit(1), hooks);
    const Search& search = test_search().search;
    EXPECT_EQ(recorder.polls, 1);
    EXPECT_TRUE(recorder.best_depths.empty());
    EXPECT_TRUE(recorder.done.empty());
    ASSERT_GT(search.root_list.count, 1);
    EXPECT_EQ(stopped.best_move, search.root_list.moves[0]);
    EXPECT_EQ(search.best.pv[0], search.root_list.moves[0]);
    EXPECT_EQ(search.best.pv[1], MOVE_NONE);
}

TEST_F(DriverTest, PonderhitFromThePollSwitchesTheTimeLimitOn) {
    // A ponder search: the limit is computed (none left) but off.
    SearchLimits limits;
    // One second on the clock: nothing to spend (Classic keeps a second),
    // and the first iteration is not cut for most of it.
    limits.clock.wtime = limits.clock.btime = 1.0;
    limits.clock.ponder = true;
    Recorder recorder;
    SearchHooks hooks = recording_hooks(recorder);
    // Without "ponderhit" the whole depth is searched...
    limits.depth_limited = true;
    limits.depth_limit = KIWIPETE_POLLING_DEPTH;
    const Outcome pondering = run(KIWIPETE, limits, hooks);
    EXPECT_GE(recorder.polls, 1);
    EXPECT_EQ(recorder.done.back(), KIWIPETE_POLLING_DEPTH);
    // ...with it, the spent time limit ends the search once an iteration is
    // complete: at the first poll after it...
    struct Hit : Recorder {
        std::int64_t nodes_at_last_poll = -1;
    };
    Hit hit;
    hit.on_poll = [](Recorder& r, Search& s) {
        s.control.time_limited = true;
        static_cast<Hit&>(r).nodes_at_last_poll = s.stats.nodes;
    };
    SearchHooks hit_hooks = recording_hooks(hit);
    const Outcome ended = run(KIWIPETE, limits, hit_hooks);
    // (or at the end of that iteration, with no time left for another).
    EXPECT_EQ(hit.done.size(), 1u);
    EXPECT_GE(ended.nodes, hit.nodes_at_last_poll);
    EXPECT_LT(ended.nodes, pondering.nodes);
    // ...or at the very first poll once the first iteration's own limit has
    // passed (the poll's clock set past it).
    Hit early;
    early.on_poll = [](Recorder& r, Search& s) {
        s.control.time_limited = true;
        s.stats.elapsed = 1.0;
        static_cast<Hit&>(r).nodes_at_last_poll = s.stats.nodes;
    };
    SearchHooks early_hooks = recording_hooks(early);
    const Outcome cut = run(KIWIPETE, limits, early_hooks);
    EXPECT_EQ(early.polls, 1);
    EXPECT_EQ(cut.nodes, early.nodes_at_first_poll);
    EXPECT_NE(cut.best_move, MOVE_NONE);
}

// A second search, on records and a table of its own, run to the end inside
// the first one's poll: neither sees the other.
TEST_F(DriverTest, TwoSearchesAtOnceDoNotShareState) {
    static HashTable other_table;
    static Search other;
    hash_alloc(other_table, 1);
    other.tt = &other_table;
    static Board other_root;
    board_from_fen(other_root, ENDGAME);
    const SearchSettings settings = test_settings();

    SearchHooks none;
    hash_clear(other_table);
    run_search(other, other_root, depth_limit(6), settings, none);
    const Outcome alone_other = {other.stats.nodes, other.best.move, other.best.value};
    const Outcome alone = run(KIWIPETE, depth_limit(KIWIPETE_POLLING_DEPTH), none);

    Recorder recorder;
    recorder.on_poll = [](Recorder& r, Search&) {
        if (r.polls > 1) return;
        SearchHooks quiet;
        hash_clear(other_table);
        run_search(other, other_root, depth_limit(6), test_settings(), quiet);
    };
    SearchHooks hooks = recording_hooks(recorder);
    const Outcome nested = run(KIWIPETE, depth_limit(KIWIPETE_POLLING_DEPTH), hooks);
    ASSERT_GE(recorder.polls, 1);
    EXPECT_EQ(nested.nodes, alone.nodes);
    EXPECT_EQ(nested.best_move, alone.best_move);
    EXPECT_EQ(nested.best_value, alone.best_value);
    EXPECT_EQ(other.stats.nodes, alone_other.nodes);
    EXPECT_EQ(other.best.move, alone_other.best_move);
    EXPECT_EQ(other.best.value, alone_other.best_value);
}

}  // namespace
