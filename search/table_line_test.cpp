// Completing a best line from the table: the table's moves followed from the
// line's end, each legal, up to the cap, and stopped by a repetition, a
// missing or an illegal move.
#include "search/table_line.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "board/move_text.h"
#include "search/pv.h"
#include "search/tt.h"
#include "testing/test_environment.h"

namespace {

constexpr int ANY_DEPTH = 5;

std::vector<std::string> split(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Stores each move as the table's move of the position it is played from.
void store_line(HashTable& table, const Board& root, const std::string& moves) {
    auto board = std::make_unique<Board>(root);
    for (const std::string& text : split(moves)) {
        const int move = move_from_text(text.c_str(), *board);
        hash_store(table, board->key, move, ANY_DEPTH, BOUND_EXACT, 0);
        UndoRecord undo;
        make_move(*board, undo, move);
    }
}

std::string line_text(const Move* pv) {
    char text[PV_SIZE * 8];
    moves_to_text(pv, text, sizeof text);
    return text;
}

TEST(TableLine, FollowsTheTableUntilARepetitionAMissingOrIllegalMoveOrTheCap) {
    // A knight shuffle back to the start; after 1. e4 e5 the table's move
    // is a queen move through its own pawn.
    const std::string shuffle = "g1f3 g8f6 f3g1 f6g8 g1f3";
    struct Case {
        const char* name;
        const char* table_lines[2];
        const char* line;
        int max_moves;
        const char* expected;
    };
    const Case cases[] = {
        {"an empty table leaves the line", {}, "e2e4 e7e5", 20, "e2e4 e7e5"},
        {"from the root up to the repetition", {shuffle.c_str()}, "", 20, "g1f3 g8f6 f3g1 f6g8"},
        {"from the line's end", {shuffle.c_str()}, "g1f3", 20, "g1f3 g8f6 f3g1 f6g8"},
        {"no further than the cap", {shuffle.c_str()}, "g1f3", 3, "g1f3 g8f6 f3g1"},
        {"a line longer than the cap stays whole", {shuffle.c_str()}, "g1f3 g8f6 f3g1", 1, "g1f3 g8f6 f3g1"},
        {"an illegal table move ends it", {"e2e4 e7e5 d1d3"}, "e2e4", 20, "e2e4 e7e5"},
        {"a line's illegal move cuts it there", {shuffle.c_str()}, "g1f3 g1f3 e7e5", 2, "g1f3 g8f6"},
        {"the line's own draw is not passed", {shuffle.c_str()}, "g1f3 g8f6 f3g1 f6g8", 20, "g1f3 g8f6 f3g1 f6g8"},
    };
    auto root = std::make_unique<Board>();
    board_from_fen(*root, START_FEN);
    for (const Case& c : cases) {
        HashTable table{};
        hash_alloc(table, 1);
        hash_clear(table);
        for (const char* lines : c.table_lines)
            if (lines != nullptr) store_line(table, *root, lines);
        Move pv[PV_SIZE];
        int n = 0;
        auto board = std::make_unique<Board>(*root);
        for (const std::string& text : split(c.line)) pv[n++] = static_cast<Move>(move_from_text(text.c_str(), *board));
        pv[n] = MOVE_NONE;
        const int length = table_line_complete(table, *root, pv, c.max_moves);
        EXPECT_EQ(line_text(pv), c.expected) << c.name;
        EXPECT_EQ(length, static_cast<int>(split(c.expected).size())) << c.name;
        hash_reset_empty(table);
    }
}

}  // namespace
