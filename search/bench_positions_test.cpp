// The bench's positions are positions a game can reach: the engine itself
// refuses a side that has just moved standing in check.
#include "search/bench_positions.h"

#include <gtest/gtest.h>

#include <memory>

#include "attack/attack_tables.h"
#include "board/board.h"
#include "board/fen.h"
#include "testing/test_environment.h"

TEST(BenchPositions, AreLegalPositions) {
    auto board = std::make_unique<Board>();
    for (const char* fen : BENCH_POSITIONS) {
        board_from_fen(*board, fen);
        EXPECT_TRUE(board_is_consistent(*board)) << fen;
        EXPECT_FALSE(square_is_attacked(*board, board->side, king_square(*board, board->side ^ 3))) << fen;
    }
}
