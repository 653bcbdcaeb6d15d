// Draw and material predicates: fifty moves, dead material, repetitions
// within the reversible plies, and the two piece-count tests.
#include "board/draw.h"

#include "testing/movegen_support.h"

namespace {

// Plays the moves ("--" is a null move) and asks is_draw at the end.
bool draw_after(const char* fen, std::vector<const char*> moves) {
    auto board = board_of(fen);
    std::vector<UndoRecord> undo(moves.size());
    for (std::size_t i = 0; i < moves.size(); i++) {
        if (std::string(moves[i]) == "--") {
            make_null_move(*board, undo[i]);
        } else {
            make_move(*board, undo[i], move_from_text(moves[i], *board));
        }
    }
    return is_draw(*board);
}

TEST(Draw, IsDrawCases) {
    struct Case {
        const char* fen;
        std::vector<const char*> moves;
        bool draw;
    };
    const std::vector<const char*> knights_out_and_back = {"g1f3", "g8f6", "f3g1", "f6g8"};
    const Case cases[] = {
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 100 80", {}, false},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 101 80", {}, true},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", {}, true},
        {"4k3/8/8/8/8/8/8/4KN2 w - - 0 1", {}, true},
        {"4k3/8/8/8/8/8/8/3NKN2 w - - 0 1", {}, false},
        {"4kn2/8/8/8/8/8/8/4KB2 w - - 0 1", {}, false},
        // One bishop each: same square colour (c1, f8 both dark) or not (c1, c8).
        {"4kb2/8/8/8/8/8/8/2B1K3 w - - 0 1", {}, true},
        {"2b1k3/8/8/8/8/8/8/2B1K3 w - - 0 1", {}, false},
        {"4kb2/8/8/8/8/8/7P/2B1K3 w - - 0 1", {}, false},
        {"4kb2/8/8/8/8/8/8/2BBK3 w - - 0 1", {}, false},
        {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", {}, false},
        // Repetition: four plies back, and not across a null move or a set-up.
        {START_FEN, knights_out_and_back, true},
        {START_FEN, {"g1f3", "g8f6", "f3g1"}, false},
        {START_FEN, {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3"}, true},
        {START_FEN, {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6"}, true},
        {START_FEN, {"e2e4", "g8f6", "g1f3", "f6g8", "f3g1"}, true},  // back to the position after e2e4
        {START_FEN, {"g1f3", "g8f6", "f3g1", "--", "g1f3", "f6g8", "f3g1"}, false},
        {START_FEN, {"g1f3", "g8f6", "--", "f6g8", "f3g1", "--", "g1f3", "g8f6"}, false},
        {START_FEN, {"g1f3", "g8f6", "f3g1", "--", "g1f3", "f6g8", "f3g1", "g8f6", "g1f3"}, true},
        {"r3k3/8/8/8/8/8/8/R3K3 w - - 0 1", {"a1a2", "a8a7", "a2a1", "a7a8"}, true},
    };
    for (const Case& c : cases) {
        std::string line = c.fen;
        for (const char* m : c.moves) line += std::string(" ") + m;
        EXPECT_EQ(draw_after(c.fen, c.moves), c.draw) << line;
    }
}

TEST(Draw, MaterialPredicates) {
    struct Case {
        const char* fen;
        bool side_has_pieces;
        bool either_side_weak;
    };
    const Case cases[] = {
        {START_FEN, true, false},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/4K3 w kq - 0 1", false, true},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/4K3 b kq - 0 1", true, true},
        {"4k3/pppppppp/8/8/8/8/8/RN2K3 w - - 0 1", true, true},
        {"4k3/8/8/8/8/8/8/NN2K3 w - - 0 1", true, true},   // black is bare
        {"3nk3/8/8/8/8/8/8/NN2K3 w - - 0 1", true, true},  // black has one minor
        {"2nnk3/8/8/8/8/8/8/NN2K3 b - - 0 1", true, false},
        {"3rk3/8/8/8/8/8/8/3QK3 w - - 0 1", true, false},
        {"4k3/8/8/8/8/8/PPPPPPPP/4KB2 w - - 0 1", true, true},
    };
    for (const Case& c : cases) {
        auto board = board_of(c.fen);
        EXPECT_EQ(side_has_pieces(*board), c.side_has_pieces) << c.fen;
        EXPECT_EQ(either_side_weak(*board), c.either_side_weak) << c.fen;
    }
}

}  // namespace
