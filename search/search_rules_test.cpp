// Single rules of the search, each shown where it decides the outcome: when
// the driver starts no new iteration, the transposition cut-off pass over the
// children's entries, and mate-distance pruning in the main and quiescence
// searches.
#include <gtest/gtest.h>

#include "base/score.h"
#include "board/board.h"
#include "board/make_move.h"
#include "movegen/legal_move.h"
#include "movegen/move_list.h"
#include "search/classic/search.h"
#include "search/driver.h"
#include "search/node.h"
#include "search/pv.h"
#include "search/records.h"
#include "search/tt.h"
#include "testing/search_support.h"

namespace {

// ---------------------------------------------------------------------------
// No new iteration once the time share is spent. The clock is the test's: at
// the end of one iteration the hook sets the elapsed time the driver reads,
// so the decision is made on a chosen figure, not on how fast the machine is.

struct IterationClock {
    Search* search = nullptr;
    int fake_at_depth = 0;
    double fake_elapsed = 0.0;
    int last_started = 0;
};

SearchHooks clock_hooks(IterationClock& clock) {
    SearchHooks hooks;
    hooks.context = &clock;
    hooks.iteration_start = [](void* context, const Search&, int depth) {
        static_cast<IterationClock*>(context)->last_started = depth;
    };
    hooks.iteration_done = [](void* context, const Search&, int depth) {
        auto* c = static_cast<IterationClock*>(context);
        if (depth == c->fake_at_depth) c->search->stats.elapsed = c->fake_elapsed;
    };
    return hooks;
}

TEST(IterationTimeShare, ANewIterationStartsOnlyBeforeThreeFifthsOfTheLimit) {
    constexpr double LIMIT = 1000.0;  // seconds: the real clock never comes near it
    constexpr int DEPTH = 3;
    struct Case {
        double share_spent;
        bool time_limited;
        int last_iteration;
    };
    const Case cases[] = {
        {0.0, true, DEPTH + 2}, {0.59, true, DEPTH + 2},  {0.599, true, DEPTH + 2},
        {0.6, true, DEPTH},     {0.61, true, DEPTH},      {0.99, true, DEPTH},
        {1.5, true, DEPTH},     {0.99, false, DEPTH + 2},  // pondering or infinite: no limit applies
    };
    for (const Case& c : cases) {
        Search& search = search_test_start();
        IterationClock clock{&search, DEPTH, c.share_spent * LIMIT, 0};
        SearchHooks hooks = clock_hooks(clock);
        SearchLimits limits;
        limits.depth_limited = true;
        limits.depth_limit = DEPTH + 2;
        limits.clock.movetime = LIMIT;
        limits.clock.ponder = !c.time_limited;
        Board board;
        board_from_fen(board, START_FEN);
        run_search(search, board, limits, test_settings(), hooks);
        EXPECT_EQ(clock.last_started, c.last_iteration) << c.share_spent << " " << c.time_limited;
        EXPECT_NE(search.best.move, MOVE_NONE);
    }
}

// ---------------------------------------------------------------------------
// The transposition cut-off pass: before any child is searched, a child whose
// entry bounds it low enough cuts the parent off. The parent is then the only
// node counted, and the child's move is the best one.

constexpr const char* ETC_FEN = "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3";
constexpr int ETC_PARENT_DEPTH = 4;

struct EtcCase {
    const char* what;
    int entry_depth;
    int entry_bound;
    int entry_value;  // the child's, from its side to move
    bool cuts;
};

TEST(TranspositionCutoffPass, AChildEntryBoundingItLowEnoughCutsTheParentUnsearched) {
    const int mated_soon = -SCORE_MATE + 20;
    const EtcCase cases[] = {
        {"upper bound at the child's depth", ETC_PARENT_DEPTH - 1, BOUND_UPPER, -500, true},
        {"exact at the child's depth", ETC_PARENT_DEPTH - 1, BOUND_EXACT, -500, true},
        {"deeper upper bound", ETC_PARENT_DEPTH + 5, BOUND_UPPER, -500, true},
        {"shallow upper bound", ETC_PARENT_DEPTH - 2, BOUND_UPPER, -500, false},
        {"shallow, but the child is mated", 1, BOUND_UPPER, mated_soon, true},
        {"lower bound only", ETC_PARENT_DEPTH - 1, BOUND_LOWER, -500, false},
        {"upper bound that does not reach beta", ETC_PARENT_DEPTH - 1, BOUND_UPPER, 50, false},
    };
    for (const EtcCase& c : cases) {
        Search& s = search_test_start();
        Board board;
        board_from_fen(board, ETC_FEN);
        MoveList legal;
        gen_legal_moves(board, legal);
        // The last move of the list: searched late, if ever, by the move loop.
        const int move = legal.moves[legal.count - 1];
        UndoRecord undo;
        make_move(board, undo, move);
        hash_store(*s.tt, board.key, MOVE_NONE, c.entry_depth, c.entry_bound, score_to_table(c.entry_value, 1));
        unmake_move(board, move, undo);

        Move pv[PV_SIZE];
        const int alpha = 0, beta = 1;
        const int v = classic::alpha_beta_search(s, board, alpha, beta, ETC_PARENT_DEPTH, 0, pv, NODE_SCOUT);
        if (c.cuts) {
            EXPECT_EQ(s.stats.nodes, 1) << c.what;
            EXPECT_EQ(pv[0], move) << c.what;
            EXPECT_EQ(v, -c.entry_value) << c.what;
        } else {
            EXPECT_GT(s.stats.nodes, 1) << c.what;
        }
    }
}

// Below the pass's depth the children's entries are not looked at.
TEST(TranspositionCutoffPass, ShallowNodesSearchTheirMoves) {
    Search& s = search_test_start();
    Board board;
    board_from_fen(board, ETC_FEN);
    MoveList legal;
    gen_legal_moves(board, legal);
    for (int i = 0; i < legal.count; i++) {
        UndoRecord undo;
        make_move(board, undo, legal.moves[i]);
        hash_store(*s.tt, board.key, MOVE_NONE, 10, BOUND_UPPER, -500);
        unmake_move(board, legal.moves[i], undo);
    }
    Move pv[PV_SIZE];
    classic::alpha_beta_search(s, board, 0, 1, ETC_PARENT_DEPTH - 1, 0, pv, NODE_SCOUT);
    EXPECT_GT(s.stats.nodes, 1);
}

// ---------------------------------------------------------------------------
// Mate-distance pruning: a node whose window lies beyond the best mate still
// possible at its height returns that bound at once, its own node the only
// one counted; a window it can still reach is searched.

TEST(MateDistancePruning, AWindowBeyondTheNearestMateEndsTheNodeAtOnce) {
    constexpr int HEIGHT = 6;
    const int best_possible = SCORE_MATE - 1 - HEIGHT;  // mating on the next ply
    const int worst_possible = HEIGHT - SCORE_MATE;     // mated here
    struct Case {
        const char* what;
        int alpha, beta;
        bool pruned;
        int value;
    };
    const Case cases[] = {
        {"alpha at the nearest mate", best_possible, best_possible + 1, true, best_possible},
        {"alpha beyond it", best_possible + 3, best_possible + 4, true, best_possible},
        {"beta at being mated here", worst_possible - 1, worst_possible, true, worst_possible},
        {"a mate still reachable", best_possible - 2, best_possible - 1, false, 0},
        {"an ordinary window", -1, 0, false, 0},
    };
    for (const Case& c : cases) {
        Board board;
        board_from_fen(board, ETC_FEN);
        Move pv[PV_SIZE];
        Search& s = search_test_start();
        const int v = classic::alpha_beta_search(s, board, c.alpha, c.beta, 4, HEIGHT, pv, NODE_SCOUT);
        if (c.pruned) {
            EXPECT_EQ(s.stats.nodes, 1) << c.what;
            EXPECT_EQ(v, c.value) << c.what;
        } else {
            EXPECT_GT(s.stats.nodes, 1) << c.what;
        }
    }
}

TEST(MateDistancePruning, QuiescenceEndsAWindowBeyondItsNearestMate) {
    // White a queen down with a capture to look at: an unpruned node counts a child.
    constexpr const char* FEN = "4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1";
    constexpr int HEIGHT = 6;
    Board board;
    board_from_fen(board, FEN);
    Move pv[PV_SIZE];
    Search& s = search_test_start();
    const int far = SCORE_MATE - 1 - HEIGHT;
    classic::quiescence_search(s, board, far, far + 1, HEIGHT, pv, 1);
    EXPECT_EQ(s.stats.nodes, 1);
    Search& t = search_test_start();
    classic::quiescence_search(t, board, -1, 0, HEIGHT, pv, 1);
    EXPECT_GT(t.stats.nodes, 1);
}

}  // namespace
