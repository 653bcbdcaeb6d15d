// The search's node counts and best moves under each non-default option set,
// pinned in one table. The bench signatures guard the default trees only; a
// fault in a path that only an option reaches (the aspiration re-search, the
// null move's other modes and reductions, the verification depth, an
// extension, the quiescence check limits, the replacement in a small table,
// several lines) leaves them as they are and moves its row here.
//
// The figures were recorded from the engine as it stood. A row that moves
// after a deliberate change to that option's search is re-recorded with the
// change; a row that moves otherwise is a fault.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "board/fen.h"
#include "board/move_text.h"
#include "search/bench_positions.h"
#include "search/tt.h"
#include "shell/options.h"
#include "testing/search_support.h"

namespace {

// One search: a bench position, by its index there, and a depth.
struct Probe {
    int position;
    int depth;
};

// Between them these reach every row's path: an opening, middlegames with
// checks, captures and a pawn about to promote, and endgames where one side
// has at most a minor piece (the null move's verification search).
const std::vector<Probe> MIXED = {{2, 5}, {10, 5}, {13, 5}, {23, 5}, {28, 5}, {31, 5}, {34, 5}, {35, 5}, {36, 5}};
// The smallest table decides only where one search stores more entries than
// it has room for: a long endgame search with many transpositions.
const std::vector<Probe> DEEP_ENDGAME = {{34, 7}};

struct Row {
    const char* name;
    const std::vector<Probe>* probes;
    std::int64_t nodes;
    const char* best_moves;  // one per probe, in order
    std::vector<std::pair<const char*, const char*>> options;
};

const std::vector<Row>& rows() {
    // clang-format off
    static const std::vector<Row> table = {
        {"defaults", &MIXED, 96376, "g8f6 d7c8r e3g3 e8d7 b4f4 d5e5 e6f5 d5a5 e6e5",
         {}},
        {"aspiration search", &MIXED, 96470, "g8f6 d7c8r e3g3 e8d7 b4f4 d5e5 e6f5 d5a5 e6e5",
         {{"Aspiration Search", "true"}}},
        {"aspiration window 5", &MIXED, 98490, "g8f6 d7c8r e3g3 e8d7 b4f4 d5e5 e6f5 d5a5 e6e5",
         {{"Aspiration Search", "true"}, {"Aspiration Window", "5"}}},
        {"incomplete pv", &MIXED, 96364, "g8f6 d7c8r e3g3 e8d7 b4f4 d5e5 e6f5 d5a5 e6e5",
         {{"Complete PV", "false"}}},
        {"null move always", &MIXED, 97230, "g8f6 d7c8r e3g3 e8d7 b4f4 d5e5 e6f5 d5a5 e6e5",
         {{"NullMove", "Always"}}},
        {"null move never", &MIXED, 250786, "g8f6 d7c8r e3g3 e8e7 b4f4 d5e5 e6f5 d5a5 e6e5",
         {{"NullMove", "Never"}}},
        {"null move reduction 2", &MIXED, 111370, "g8f6 d7c8r e3g3 e8e7 b4f4 d5e5 e6f5 d5a5 e6e5",
         {{"NullMove Reduction", "2"}}},
        {"null move always, reduction 1", &MIXED, 141973, "g8f6 d7c8r e3g3 e8e7 b4f4 d5e5 e6f5 d5a5 e6e5",
         {{"NullMove", "Always"}, {"NullMove Reduction", "1"}}},
        {"pawn push extension", &MIXED, 97229, "g8f6 d7c8r e3g3 e8d7 b4f4 d5e5 e6f5 d5a5 e6e5",
         {{"PawnPush Extension", "true"}}},
        {"single reply extension", &MIXED, 91217, "g8f6 d7c8r e3g3 e8d7 b4f4 d5e5 e6f5 d5a5 e6e5",
         {{"SingleReply Extension", "true"}}},
        {"checks after null move", &MIXED, 88719, "g8f6 d7c8r e3g3 e8d7 b4f4 d5e5 e6f5 d5a5 e6e5",
         {{"Checks in Quiescence", "After NullMove"}}},
        {"checks never", &MIXED, 86127, "g8f6 d7c8r e3g3 e8d7 b4f4 d5e5 e6f5 d5a5 e6e5",
         {{"Checks in Quiescence", "Never"}}},
        {"multipv 2", &MIXED, 166302, "g8f6 d7c8r e3g3 e8e7 b4f4 d5e5 e6f5 d5a5 e6e5",
         {{"MultiPV", "2"}}},
        {"defaults, deep endgame", &DEEP_ENDGAME, 136461, "e6f5",
         {}},
        {"hash 1, deep endgame", &DEEP_ENDGAME, 136488, "e6f5",
         {{"Hash", "1"}}},
    };
    // clang-format on
    return table;
}

struct RowResult {
    std::int64_t nodes = 0;
    std::string best_moves;
    std::string per_probe;  // nodes of each search, for the failure message
};

RowResult search_row(const Row& row) {
    search_test_start();
    for (const auto& [name, value] : row.options) set_option(name, value);
    // The table's size is an option too: "setoption" alone does not resize it.
    EXPECT_TRUE(hash_resize(test_search().table, option_spin(test_search().options, OptionId::HASH))) << row.name;
    RowResult result;
    for (const Probe& probe : *row.probes) {
        const SearchOutcome outcome = search_position(BENCH_POSITIONS[probe.position], probe.depth);
        char move[16];
        move_to_text(outcome.best_move, move, sizeof move);
        if (!result.best_moves.empty()) result.best_moves += ' ';
        result.best_moves += move;
        result.per_probe += " " + std::to_string(outcome.nodes);
        result.nodes += outcome.nodes;
    }
    return result;
}

class OptionNodes : public ::testing::Test {
protected:
    // Later tests get the engine's defaults and its default table back.
    void TearDown() override {
        hash_resize(test_search().table, default_hash_megabytes());
        search_test_start();
    }
};

TEST_F(OptionNodes, EachOptionSetSearchesItsRecordedTree) {
    std::vector<RowResult> results;
    for (const Row& row : rows()) {
        const RowResult got = search_row(row);
        const std::int64_t moved = got.nodes - row.nodes;
        EXPECT_EQ(got.nodes, row.nodes) << row.name << ": " << got.nodes << " nodes, recorded " << row.nodes << " ("
                                        << (moved > 0 ? "+" : "") << moved << "); per search:" << got.per_probe;
        EXPECT_EQ(got.best_moves, row.best_moves) << row.name;
        results.push_back(got);
    }
    // A row that searches the default tree on its probes does not reach its
    // option's path: re-recorded that way, it would pin nothing.
    for (std::size_t i = 0; i < rows().size(); i++) {
        if (rows()[i].options.empty()) continue;
        for (std::size_t d = 0; d < rows().size(); d++) {
            if (rows()[d].options.empty() && rows()[d].probes == rows()[i].probes) {
                EXPECT_NE(results[i].nodes, results[d].nodes) << rows()[i].name << " searches the default tree";
            }
        }
    }
}

}  // namespace
