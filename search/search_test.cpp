// The search functions on positions whose answers are known: child depths,
// aspiration windows, root search rescoring, quiescence cases, mates, draws.
#include "search/classic/search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "attack/attack_info.h"
#include "eval/evaluate.h"
#include "movegen/perft.h"
#include "search/bench_positions.h"
#include "search/modern/constants.h"
#include "search/node.h"
#include "search/ordering.h"
#include "search/root.h"
#include "testing/search_support.h"

namespace {

class SearchTest : public ::testing::Test {
protected:
    void SetUp() override { search_test_start(); }
    void TearDown() override { test_settings() = SearchSettings{}; }
};

int move_of(const char* fen, const char* text) {
    Board board;
    board_from_fen(board, fen);
    return move_from_text(text, board);
}

TEST_F(SearchTest, ChildDepthExtensions) {
    struct Case {
        const char* name;
        const char* fen;
        const char* move;
        bool single_reply_extension, pawn_push_extension;
        bool in_check, single_reply;
        int depth, expected;
    };
    const char* ROOK = "4k3/8/8/8/8/8/8/R3K3 w - - 0 1";
    const char* WHITE_PUSH_SAFE = "k7/8/4P3/8/8/8/8/4K3 w - - 0 1";
    const char* WHITE_PUSH_LOST = "4k3/8/4P3/8/8/8/8/4K3 w - - 0 1";
    const char* BLACK_PUSH_SAFE = "4k3/8/8/8/8/4p3/8/K7 b - - 0 1";
    const char* SIXTH_RANK = "k7/8/8/4P3/8/8/8/4K3 w - - 0 1";
    const Case cases[] = {
        {"quiet move", ROOK, "a1a2", false, false, false, false, 5, 4},
        {"never below zero", ROOK, "a1a2", false, false, false, false, 1, 0},
        {"in check, single-reply extension off", ROOK, "a1a2", false, false, true, false, 5, 5},
        {"in check, single-reply extension on", ROOK, "a1a2", true, false, true, false, 5, 4},
        {"giving check, single-reply extension on", ROOK, "a1a8", true, false, false, false, 5, 5},
        {"giving check, single-reply extension off", ROOK, "a1a8", false, false, false, false, 5, 4},
        {"single reply", ROOK, "a1a2", true, false, true, true, 5, 5},
        {"single reply giving check is clamped", ROOK, "a1a8", true, false, true, true, 5, 5},
        {"white push to the seventh", WHITE_PUSH_SAFE, "e6e7", false, true, false, false, 5, 5},
        {"white push to the seventh, lost", WHITE_PUSH_LOST, "e6e7", false, true, false, false, 5, 4},
        {"black push to the second", BLACK_PUSH_SAFE, "e3e2", false, true, false, false, 5, 5},
        {"push to the sixth", SIXTH_RANK, "e5e6", false, true, false, false, 5, 4},
        {"pawn-push extension off", WHITE_PUSH_SAFE, "e6e7", false, false, false, false, 5, 4},
    };
    for (const Case& c : cases) {
        SearchSettings settings;
        settings.single_reply_extension = c.single_reply_extension;
        settings.pawn_push_extension = c.pawn_push_extension;
        Board board;
        board_from_fen(board, c.fen);
        const int move = move_from_text(c.move, board);
        EXPECT_EQ(child_depth(settings, move, board, c.depth, c.in_check, c.single_reply), c.expected) << c.name;
    }
}

TEST(AspirationWindow, WindowAroundThePreviousValue) {
    struct Case {
        int previous, half_width, alpha, beta;
    };
    const Case cases[] = {
        {35, 16, 19, 51},
        {0, 300, -300, 300},
        {SCORE_MATE_LIMIT - 44, 100, SCORE_MATE_LIMIT - 144, SCORE_MATE_LIMIT},
        {-SCORE_MATE_LIMIT + 10, 50, -SCORE_MATE_LIMIT, -SCORE_MATE_LIMIT + 60},
        {10 - SCORE_MATE, 50, -SCORE_MATE, 11 - SCORE_MATE},
        {SCORE_MATE - 5, 50, SCORE_MATE - 6, SCORE_MATE},
    };
    for (const Case& c : cases) {
        const AspirationWindow w = aspiration_window(c.previous, c.half_width);
        EXPECT_EQ(w.alpha, c.alpha) << c.previous;
        EXPECT_EQ(w.beta, c.beta) << c.previous;
    }
}

// A root search called directly, the way the driver prepares it.
struct RootFixture {
    Search& search;
    Board board;
    MoveList list;
    explicit RootFixture(const char* fen) : search(search_test_start()) {
        board_from_fen(board, fen);
        perft_legal_moves(board, list);
        hash_new_search(*search.tt, 1);
    }
    std::vector<int> moves() const { return std::vector<int>(list.moves, list.moves + list.count); }
};

TEST_F(SearchTest, RootSearchAllMovesFailLow) {
    RootFixture root(START_FEN);
    const std::vector<int> before = root.moves();
    const int best = classic::root_search(root.search, root.list, root.board, 5000, 5001, 3, 0, false);
    EXPECT_LE(best, 5000);
    EXPECT_EQ(root.search.best.move, before[0]);
    EXPECT_EQ(root.search.best.bound, BOUND_UPPER);
    EXPECT_EQ(root.moves(), before);
    for (int i = 0; i < root.list.count; i++) EXPECT_EQ(root.list.scores[i], 5000);
}

TEST_F(SearchTest, RootSearchLaterMoveFailsHigh) {
    // Rxd5 wins the queen; it stands fourth, behind three quiet moves.
    const char* fen = "4k3/8/8/3q4/8/8/3R4/4K3 w - - 0 1";
    RootFixture root(fen);
    const int capture = move_of(fen, "d2d5");
    std::vector<int> order = {move_of(fen, "e1f1"), move_of(fen, "e1e2"), move_of(fen, "d2a2"), capture};
    for (int m : root.moves()) {
        if (m != order[0] && m != order[1] && m != order[2] && m != capture) order.push_back(m);
    }
    ASSERT_EQ(order.size(), static_cast<std::size_t>(root.list.count));
    for (int i = 0; i < root.list.count; i++) root.list.moves[i] = static_cast<Move>(order[i]);

    classic::root_search(root.search, root.list, root.board, 0, 100, 2, 0, false);
    EXPECT_EQ(root.search.best.move, capture);
    EXPECT_EQ(root.search.best.bound, BOUND_LOWER);
    // The fail-high move first with beta, then the moves searched before it
    // with old alpha, then the unreached ones, each group in its old order.
    EXPECT_EQ(root.list.moves[0], capture);
    EXPECT_EQ(root.list.scores[0], 100);
    for (int i = 1; i <= 3; i++) {
        EXPECT_EQ(root.list.moves[i], order[i - 1]);
        EXPECT_EQ(root.list.scores[i], 0);
    }
    for (int i = 4; i < root.list.count; i++) {
        EXPECT_EQ(root.list.moves[i], order[i]);
        EXPECT_EQ(root.list.scores[i], SCORE_NONE);
    }
}

TEST_F(SearchTest, RootSearchOfAnEmptyListRecordsNothing) {
    RootFixture root("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    ASSERT_EQ(root.list.count, 0);
    EXPECT_EQ(classic::root_search(root.search, root.list, root.board, -SCORE_MATE, SCORE_MATE, 1, 0, true),
              SCORE_NONE);
    EXPECT_EQ(root.search.best.move, MOVE_NONE);
    EXPECT_EQ(root.search.best.bound, 0);
}

TEST(CaptureIsGood, ValueComparisonOfVictimAndMover) {
    search_test_start();
    struct Case {
        const char* fen;
        const char* move;
        bool good;
    };
    const Case cases[] = {
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", true},   // en passant
        {"8/1P6/8/8/8/8/k7/4K3 w - - 0 1", "b7b8q", false},    // promotion without capture
        {"r7/1P6/8/8/8/8/k7/4K3 w - - 0 1", "b7a8q", true},    // capturing promotion: pawn takes rook
        {"4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", "e4d5", true},   // pawn takes queen
        {"4k3/8/8/3r4/8/8/3Q4/4K3 w - - 0 1", "d2d5", false},  // queen takes rook
        {"4k3/8/8/3b4/8/4N3/8/4K3 w - - 0 1", "e3d5", true},   // knight takes bishop
        {"4k3/8/8/3n4/8/8/3R4/4K3 w - - 0 1", "d2d5", false},  // rook takes knight
    };
    for (const Case& c : cases) {
        Board board;
        board_from_fen(board, c.fen);
        EXPECT_EQ(capture_is_good(move_from_text(c.move, board), board), c.good) << c.fen << " " << c.move;
    }
}

struct QuiescenceOutcome {
    int value;
    std::int64_t nodes;
    int first_move;
};

QuiescenceOutcome quiesce(const char* fen, int checks_left, int alpha = -SCORE_MATE, int beta = SCORE_MATE,
                          int height = 0) {
    Board board;
    board_from_fen(board, fen);
    Search& search = search_test_start();
    Move pv[PV_SIZE];
    const int value = classic::quiescence_search(search, board, alpha, beta, height, pv, checks_left);
    return {value, search.stats.nodes, pv[0]};
}

int static_value(const char* fen) {
    Board board;
    board_from_fen(board, fen);
    return evaluate_position(board, test_search().search.eval_cache);
}

TEST_F(SearchTest, QuiescenceCases) {
    // Quiet, nothing to capture: the static evaluation, one node.
    const char* quiet = "4k3/8/8/8/8/8/8/R3K3 w - - 0 1";
    QuiescenceOutcome q = quiesce(quiet, 0);
    EXPECT_EQ(q.value, static_value(quiet));
    EXPECT_EQ(q.nodes, 1);
    // With checks_left 1 the quiet check Ra8+ is tried too; its children try none.
    q = quiesce(quiet, 1);
    EXPECT_GT(q.nodes, 1);

    // Mated: the mate score at this height.
    const char* mated = "r1bqkbnr/pppp1Qpp/2n5/4p3/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 0 4";
    EXPECT_EQ(quiesce(mated, 1, -SCORE_MATE, SCORE_MATE, 3).value, 3 - SCORE_MATE);
    // The fifty-move counter at 100 does not hide the mate; without a mate it is a draw.
    EXPECT_EQ(quiesce("r1bqkbnr/pppp1Qpp/2n5/4p3/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 100 60", 1).value, -SCORE_MATE);
    EXPECT_EQ(quiesce("4k3/8/8/8/8/8/8/Q3K3 w - - 100 60", 1).value, 0);

    // In check with evasions only: no stand pat, so the knight's fork costs
    // the queen and the value falls far below the static one, and below alpha.
    const char* forked = "4k3/8/8/8/8/8/2n5/Q3K3 w - - 0 1";
    const int stand = static_value(forked);
    q = quiesce(forked, 0, stand - 50, stand + 50);
    EXPECT_LT(q.value, stand - 300);

    // Only the queen promotion is searched, never the under-promotions.
    q = quiesce("8/1P6/8/8/8/8/k7/4K3 w - - 0 1", 0);
    EXPECT_EQ(q.nodes, 2);
    EXPECT_EQ(move_text(q.first_move), "b7b8q");
    // A queen promotion onto a guarded square is skipped; the capture-promotion is searched.
    q = quiesce("r7/1P6/8/8/8/8/7k/4K3 w - - 0 1", 0);
    EXPECT_EQ(q.nodes, 2);
    EXPECT_EQ(move_text(q.first_move), "b7a8q");

    // Queen takes rook: only when the exchange does not lose.
    EXPECT_EQ(quiesce("8/8/2k5/3r4/8/8/3Q4/4K3 w - - 0 1", 0).nodes, 1);
    q = quiesce("8/8/k7/3r4/8/8/3Q4/4K3 w - - 0 1", 0);
    EXPECT_GT(q.nodes, 1);
    EXPECT_EQ(move_text(q.first_move), "d2d5");

    // En passant is searched.
    q = quiesce("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", 0);
    EXPECT_EQ(move_text(q.first_move), "e5d6");
}

TEST_F(SearchTest, MatesAreFoundAndScoredByDistance) {
    struct Case {
        const char* fen;
        int depth;
        const char* move;
        int value;
    };
    const Case cases[] = {
        {"1k6/ppp5/8/8/8/8/5PPP/3R2K1 w - - 0 1", 3, "d1d8", SCORE_MATE - 1},
        {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", 4, "d5f6", SCORE_MATE - 3},
        {"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", 6, "f6a6", SCORE_MATE - 5},
        {"k7/8/1K6/8/8/8/8/7R b - - 0 1", 3, "a8b8", -SCORE_MATE + 2},
    };
    for (const Case& c : cases) {
        const SearchOutcome r = search_position(c.fen, c.depth);
        EXPECT_EQ(r.best_value, c.value) << c.fen;
        EXPECT_EQ(move_text(r.best_move), c.move) << c.fen;
        EXPECT_EQ(r.best_bound, BOUND_EXACT) << c.fen;
    }
}

TEST_F(SearchTest, DrawsScoreZero) {
    // Every move of a queen up runs past the fifty-move limit.
    EXPECT_EQ(search_position("4k3/8/8/8/8/8/8/Q3K3 w - - 100 80", 4).best_value, 0);

    // Black is a rook up, but White's only move repeats a position of the game.
    Board game;
    board_from_fen(game, "7r/8/8/8/8/1pk5/8/K7 w - - 0 1");
    play_moves(game, "a1b1 h8h7 b1a1 h7h8");
    const SearchOutcome r = search_board(game, 6);
    EXPECT_EQ(move_text(r.best_move), "a1b1");
    EXPECT_EQ(r.best_value, 0);
}

TEST_F(SearchTest, SingleLegalMoveIsSearchedToDepthOneOnly) {
    const SearchOutcome r = search_position("7r/8/8/8/8/1pk5/8/K7 w - - 0 1", 12);
    EXPECT_EQ(move_text(r.best_move), "a1b1");
    EXPECT_EQ(r.best_depth, 1);
    EXPECT_EQ(test_search().search.limits.depth_limit, 1);
    EXPECT_TRUE(test_search().search.iteration_done);
}

TEST_F(SearchTest, MatedOrStalemateRootRecordsNoMove) {
    for (const char* fen :
         {"r1bqkbnr/pppp1Qpp/2n5/4p3/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 0 4", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"}) {
        const SearchOutcome r = search_position(fen, 5);
        EXPECT_EQ(r.best_move, MOVE_NONE);
        EXPECT_EQ(r.nodes, 1);
        EXPECT_EQ(test_search().search.best.pv[0], MOVE_NONE);
    }
}

TEST_F(SearchTest, RepeatedSearchesFromFreshStateAgreeNodeForNode) {
    const char* fens[] = {START_FEN, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                          "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"};
#ifdef KORVEL_SANITIZED
    const int depth = 4;
#else
    const int depth = 6;
#endif
    static Board board, before;
    for (const char* fen : fens) {
        board_from_fen(board, fen);
        before = board;
        const SearchOutcome a = search_board(board, depth);
        const SearchOutcome b = search_board(board, depth);
        EXPECT_EQ(a.nodes, b.nodes) << fen;
        EXPECT_EQ(a.best_move, b.best_move) << fen;
        EXPECT_EQ(a.best_value, b.best_value) << fen;
        // The root position is never changed by a search.
        EXPECT_TRUE(board == before) << fen;
    }
}

TEST_F(SearchTest, NullMoveNeverMakesNoNullMove) {
    // "Never" must change the tree: a search with null moves prunes.
    const char* fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    const std::int64_t with_null = search_position(fen, 5).nodes;
    test_settings().null_move = NullMoveMode::NEVER;
    const std::int64_t without = search_position(fen, 5).nodes;
    EXPECT_NE(with_null, without);
}

}  // namespace

namespace {

// Modern's table cut-offs at PV nodes are its own rule: with the switch on,
// "Complete PV" does not matter, and the tree is the one of "Complete PV"
// off; with it off, "Complete PV" decides.
TEST(ModernSearch, PvTableCutoffsOverrideCompletePv) {
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    };
    constexpr int DEPTH = 7;
    struct Case {
        bool cutoffs, complete_pv;
    };
    // Whether "Complete PV" changes the tree with the switch off depends on
    // the position: in one of these at least.
    int decided = 0;
    for (const char* fen : fens) {
        std::int64_t nodes[4];
        int i = 0;
        for (const Case c : {Case{true, true}, Case{true, false}, Case{false, false}, Case{false, true}}) {
            search_test_start();
            test_settings().mode = PlayingMode::MODERN;
            test_settings().modern.pv_table_cutoffs = c.cutoffs;
            test_settings().complete_pv = c.complete_pv;
            nodes[i++] = search_position(fen, DEPTH).nodes;
        }
        EXPECT_EQ(nodes[0], nodes[1]) << fen;
        EXPECT_EQ(nodes[0], nodes[2]) << fen;
        decided += nodes[0] != nodes[3];
    }
    EXPECT_GT(decided, 0);
    search_test_start();
}

// "Node Time" counts: after a search, the last iteration's node counts are
// spread over the root moves' slots only, they add up to the iteration's
// nodes less one root node per root search (at most the window's tries and
// the full window), and the best move's share of them is the recorded one.
TEST(ModernSearch, RootMoveNodesAddUpToTheIteration) {
    search_test_start();
    test_settings().mode = PlayingMode::MODERN;
    constexpr int DEPTH = 6;
    for (const char* fen : BENCH_POSITIONS) {
        SCOPED_TRACE(fen);
        const SearchOutcome outcome = search_position(fen, DEPTH);
        const Search& s = test_search().search;
        if (s.root_list.count < 2) continue;
        const modern::Stack& stack = s.stack;
        EXPECT_EQ(stack.nodes_depth, outcome.best_depth);
        std::int64_t listed = 0;
        bool in_list[modern::ROOT_MOVE_SLOTS] = {};
        // Promotions on one square share a slot: each slot counts once.
        for (int i = 0; i < s.root_list.count; i++) {
            const int slot = modern::root_move_slot(s.root_list.moves[i]);
            if (!in_list[slot]) listed += stack.root_move_nodes[slot];
            in_list[slot] = true;
        }
        for (int slot = 0; slot < modern::ROOT_MOVE_SLOTS; slot++)
            if (!in_list[slot]) {
                EXPECT_EQ(stack.root_move_nodes[slot], 0) << slot;
            }
        const std::int64_t root_searches = stack.iteration_nodes - listed;
        EXPECT_GE(root_searches, 1);
        EXPECT_LE(root_searches, modern::WINDOW_TRIES + 1);
        EXPECT_LE(stack.iteration_nodes, outcome.nodes);
        EXPECT_DOUBLE_EQ(stack.best_move_share,
                         static_cast<double>(stack.root_move_nodes[modern::root_move_slot(outcome.best_move)]) /
                             static_cast<double>(stack.iteration_nodes));
        EXPECT_GT(stack.best_move_share, 0.0);
        EXPECT_LE(stack.best_move_share, 1.0);
    }
    search_test_start();
}

}  // namespace
