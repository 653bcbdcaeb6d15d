// The node limit over the bench positions, with one line and with three: it
// only cuts the search short
// (the iterations it completes are those of the unlimited search, node for
// node), never before the first iteration, and it stops close after the
// limit; a limit that is never reached changes nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "board/fen.h"
#include "search/bench_positions.h"
#include "search/driver.h"
#include "search/records.h"
#include "testing/search_support.h"

namespace {

constexpr int DEPTH = 5;
// How far past the limit the search may run: the check comes at the node
// that reaches it, or at the next one when that is a root node.
constexpr std::int64_t OVERSHOOT_BOUND = 1;

struct Searched {
    std::vector<std::int64_t> iteration_nodes;  // nodes at the end of each completed iteration
    std::int64_t nodes;
    int best_move;
};

Searched search_with(const Board& board, const SearchLimits& limits, int lines) {
    Searched r{};
    SearchHooks hooks;
    hooks.context = &r;
    hooks.iteration_done = [](void* c, const Search& s, int) {
        static_cast<Searched*>(c)->iteration_nodes.push_back(s.stats.nodes);
    };
    TestSearch& t = test_search();
    hash_clear(t.table);
    SearchSettings settings = test_settings();
    settings.multi_pv = lines;
    run_search(t.search, board, limits, settings, hooks);
    r.nodes = t.search.stats.nodes;
    r.best_move = t.search.best.move;
    return r;
}

SearchLimits limits(bool nodes_limited, std::int64_t node_limit, int depth = DEPTH) {
    SearchLimits l;
    l.depth_limited = true;
    l.depth_limit = depth;
    l.nodes_limited = nodes_limited;
    l.node_limit = node_limit;
    return l;
}

TEST(NodeLimit, CutsTheUnlimitedSearchShortAfterTheFirstIteration) {
    search_test_start();
    static Board board;
    std::int64_t worst_overshoot = 0;
    for (const char* fen : BENCH_POSITIONS) {
        for (const int lines : {1, 3}) {
            SCOPED_TRACE(fen);
            SCOPED_TRACE(lines);
            const int depth = lines == 1 ? DEPTH : DEPTH - 1;
            board_from_fen(board, fen);
            const Searched full = search_with(board, limits(false, 0, depth), lines);
            ASSERT_FALSE(full.iteration_nodes.empty());
            const std::int64_t first = full.iteration_nodes.front();

            // Never reached: the same search.
            const Searched loose = search_with(board, limits(true, full.nodes + 1, depth), lines);
            EXPECT_EQ(loose.iteration_nodes, full.iteration_nodes);
            EXPECT_EQ(loose.best_move, full.best_move);

            for (const std::int64_t n : {std::int64_t{-7}, std::int64_t{0}, first / 2, first + 1, full.nodes / 3,
                                         full.nodes / 2, full.nodes - 1}) {
                SCOPED_TRACE(n);
                const Searched cut = search_with(board, limits(true, n, depth), lines);
                // A prefix of the unlimited search's iterations, at least the first.
                ASSERT_FALSE(cut.iteration_nodes.empty());
                ASSERT_LE(cut.iteration_nodes.size(), full.iteration_nodes.size());
                for (std::size_t i = 0; i < cut.iteration_nodes.size(); i++)
                    EXPECT_EQ(cut.iteration_nodes[i], full.iteration_nodes[i]) << "iteration " << i + 1;
                if (full.best_move != MOVE_NONE) {
                    EXPECT_NE(cut.best_move, MOVE_NONE);
                }
                if (first >= n || full.iteration_nodes.size() == 1) {
                    // Within the first iteration: that iteration only.
                    EXPECT_EQ(cut.iteration_nodes.size(), 1u);
                    EXPECT_EQ(cut.nodes, first);
                } else if (cut.nodes != full.nodes) {
                    EXPECT_GE(cut.nodes, n);
                    EXPECT_LE(cut.nodes - n, OVERSHOOT_BOUND);
                    if (cut.nodes - n > worst_overshoot) worst_overshoot = cut.nodes - n;
                }
            }
        }
    }
    std::printf("largest overshoot past the node limit: %lld nodes\n", static_cast<long long>(worst_overshoot));
}

}  // namespace
