// Several lines per iteration (MultiPV) over the bench positions: each
// finished iteration reports as many lines as asked for (or every root move),
// with distinct, legal first moves and legal lines, values best first; the
// first line is the single-line search's answer where the answer is forced;
// and one line is the single-line search itself, node for node.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "board/fen.h"
#include "board/make_move.h"
#include "movegen/legal_move.h"
#include "movegen/move_list.h"
#include "search/bench_positions.h"
#include "search/driver.h"
#include "search/records.h"
#include "testing/search_support.h"

namespace {

constexpr int DEPTH = 4;

struct ReportedLine {
    int iteration;  // the iteration being searched when it was reported
    int index;      // search.line
    BestLine line;
};

struct Recording {
    int iteration = 0;
    std::vector<ReportedLine> lines;
    std::vector<int> done;  // completed iterations
};

SearchHooks recording_hooks(Recording& recording) {
    SearchHooks hooks;
    hooks.context = &recording;
    hooks.iteration_start = [](void* c, const Search&, int depth) { static_cast<Recording*>(c)->iteration = depth; };
    hooks.iteration_done = [](void* c, const Search&, int depth) { static_cast<Recording*>(c)->done.push_back(depth); };
    hooks.best_line = [](void* c, const Search& s) {
        Recording& r = *static_cast<Recording*>(c);
        r.lines.push_back({r.iteration, s.line, search_line(s, s.line)});
    };
    return hooks;
}

struct Outcome {
    Recording recording;
    std::int64_t nodes;
    BestLine best;
    int line_count;
};

Outcome search_lines(const Board& board, int lines, const std::vector<Move>& only = {}) {
    Outcome o{};
    SearchHooks hooks = recording_hooks(o.recording);
    SearchLimits limits;
    limits.depth_limited = true;
    limits.depth_limit = DEPTH;
    for (const Move m : only) limits.root_moves[limits.root_move_count++] = m;
    SearchSettings settings = test_settings();
    settings.multi_pv = lines;
    TestSearch& t = test_search();
    hash_clear(t.table);
    run_search(t.search, board, limits, settings, hooks);
    o.nodes = t.search.stats.nodes;
    o.best = t.search.best;
    o.line_count = t.search.line_count;
    return o;
}

// Every move of the line is legal where it is played.
bool line_is_legal(const Board& root, const Move* pv) {
    static Board board;
    board = root;
    for (int i = 0; i < PV_SIZE && pv[i] != MOVE_NONE; i++) {
        if (pv[i] == MOVE_NULL || !move_is_legal(board, pv[i])) return false;
        UndoRecord undo;
        make_move(board, undo, pv[i]);
    }
    return true;
}

// The lines of each finished iteration: the last report of each line index
// made during that iteration, which is the batch sent at its end.
void expect_sound_lines(const Board& board, const Outcome& o, int expected_lines, const std::vector<Move>& allowed) {
    for (const int depth : o.recording.done) {
        SCOPED_TRACE(depth);
        std::vector<ReportedLine> batch;
        for (const ReportedLine& r : o.recording.lines)
            if (r.iteration == depth && r.line.bound == BOUND_EXACT) batch.push_back(r);
        ASSERT_GE(static_cast<int>(batch.size()), expected_lines);
        batch.erase(batch.begin(), batch.end() - expected_lines);
        std::set<int> moves;
        for (int i = 0; i < expected_lines; i++) {
            const BestLine& line = batch[i].line;
            EXPECT_EQ(batch[i].index, i);
            EXPECT_EQ(line.depth, depth);
            EXPECT_EQ(line.pv[0], line.move);
            EXPECT_TRUE(line_is_legal(board, line.pv)) << "line " << i + 1;
            EXPECT_TRUE(allowed.empty() || std::find(allowed.begin(), allowed.end(), line.move) != allowed.end());
            moves.insert(line.move);
            if (i > 0) {
                EXPECT_LE(line.value, batch[i - 1].line.value) << "line " << i + 1;
            }
        }
        EXPECT_EQ(static_cast<int>(moves.size()), expected_lines) << "the lines' first moves are distinct";
        // The best move is the first line's.
        if (depth == o.recording.done.back()) {
            EXPECT_EQ(batch.front().line.move, o.best.move);
        }
    }
}

class MultiPv : public ::testing::Test {
protected:
    void SetUp() override { search_test_start(); }
};

TEST_F(MultiPv, EveryIterationReportsDistinctLinesBestFirst) {
    static Board board;
    int bounds_seen = 0;
    for (const char* fen : BENCH_POSITIONS) {
        SCOPED_TRACE(fen);
        board_from_fen(board, fen);
        MoveList legal;
        gen_legal_moves(board, legal);
        if (legal.count < 2) continue;
        for (const int k : {2, 4, MAX_MULTI_PV}) {
            SCOPED_TRACE(k);
            const Outcome o = search_lines(board, k);
            const int expected = std::min<int>(k, legal.count);
            EXPECT_EQ(o.line_count, expected);
            ASSERT_EQ(o.recording.done.size(), static_cast<std::size_t>(DEPTH));
            expect_sound_lines(board, o, expected, {});
        }
        // Each line with its own narrow aspiration window: bounds on the way,
        // sound lines at the end of each iteration.
        test_settings().aspiration_search = true;
        test_settings().aspiration_window = 10;
        const Outcome windowed = search_lines(board, 4);
        test_settings().aspiration_search = false;
        test_settings().aspiration_window = 50;
        expect_sound_lines(board, windowed, std::min<int>(4, legal.count), {});
        for (const ReportedLine& r : windowed.recording.lines) bounds_seen += r.line.bound != BOUND_EXACT;

        // With a root restricted to three moves, three lines at most, all from the list.
        const std::vector<Move> three(legal.moves, legal.moves + std::min<int>(3, legal.count));
        const Outcome o = search_lines(board, 5, three);
        EXPECT_EQ(o.line_count, static_cast<int>(three.size()));
        expect_sound_lines(board, o, static_cast<int>(three.size()), three);
    }
    EXPECT_GT(bounds_seen, 0) << "the narrow windows failed somewhere";
}

TEST_F(MultiPv, OneLineIsTheSingleLineSearch) {
    static Board board;
    for (const char* fen : BENCH_POSITIONS) {
        board_from_fen(board, fen);
        const SearchOutcome single = search_board(board, DEPTH);
        const Outcome one = search_lines(board, 1);
        EXPECT_EQ(one.nodes, single.nodes) << fen;
        EXPECT_EQ(one.best.move, single.best_move) << fen;
        EXPECT_EQ(one.best.value, single.best_value) << fen;
    }
}

// Positions whose best move is beyond doubt: a mate, or a queen for nothing.
TEST_F(MultiPv, TheFirstLineIsTheForcedBestMove) {
    const char* const forced[] = {
        "1k6/ppp5/8/8/8/8/5PPP/3R2K1 w - - 0 1",                              // Rd8 mates
        "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1",  // mate in two
        "4k3/8/8/3q4/8/8/3R4/4K3 w - - 0 1",                                  // Rxd5
        "rnb1kbnr/pppp1ppp/8/4p1q1/4P3/3P4/PPP2PPP/RNBQKBNR w KQkq - 1 3",    // Bxg5
    };
    static Board board;
    for (const char* fen : forced) {
        SCOPED_TRACE(fen);
        board_from_fen(board, fen);
        const SearchOutcome single = search_board(board, DEPTH);
        for (const int k : {3, 8}) {
            const Outcome o = search_lines(board, k);
            EXPECT_EQ(o.best.move, single.best_move) << k;
            EXPECT_EQ(o.best.value, single.best_value) << k;
        }
    }
}

// A node limit cuts an iteration anywhere, between two lines or inside one:
// the lines it reports are sorted as a finished iteration's are, and the best
// move is the first of them. In either mode, over the bench positions and
// limits that fall at many points of the search.
TEST_F(MultiPv, ACutIterationReportsItsLinesBestFirst) {
    static Board board;
    int cut_with_lines = 0;
    for (const PlayingMode mode : {PlayingMode::CLASSIC, PlayingMode::MODERN}) {
        for (const char* fen : BENCH_POSITIONS) {
            board_from_fen(board, fen);
            for (const std::int64_t nodes : {3000, 9000, 20000, 45000, 70000}) {
                SCOPED_TRACE(testing::Message() << fen << ", nodes " << nodes << ", " << static_cast<int>(mode));
                Recording recording;
                SearchHooks hooks = recording_hooks(recording);
                SearchLimits limits;
                limits.nodes_limited = true;
                limits.node_limit = nodes;
                SearchSettings settings;
                settings.mode = mode;
                settings.multi_pv = 6;
                TestSearch& t = test_search();
                hash_clear(t.table);
                run_search(t.search, board, limits, settings, hooks);
                if (recording.done.empty() || recording.iteration == recording.done.back()) continue;
                // The batch of the cut iteration: its reports after the last
                // one of the line searched before the cut, in report order.
                std::vector<ReportedLine> batch;
                for (const ReportedLine& r : recording.lines) {
                    if (r.iteration != recording.iteration) continue;
                    if (r.index == 0) batch.clear();
                    batch.push_back(r);
                }
                if (batch.size() < 2) continue;
                cut_with_lines++;
                for (std::size_t i = 1; i < batch.size(); i++) {
                    EXPECT_EQ(batch[i].index, static_cast<int>(i));
                    EXPECT_LE(batch[i].line.value, batch[i - 1].line.value) << "line " << i + 1;
                }
                EXPECT_EQ(t.search.best.move, batch.front().line.move);
            }
        }
    }
    EXPECT_GT(cut_with_lines, 0) << "no limit cut an iteration after its first lines";
}

}  // namespace
