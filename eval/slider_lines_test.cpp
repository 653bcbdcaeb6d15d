// The slider term reads the own pawns from sets of squares kept with the pawn
// table; it must agree with walking each forward line cell by cell, and the
// kept sets must be the board's pawns, on every position of random games.
#include <gtest/gtest.h>

#include <initializer_list>

#include "eval/evaluate.h"
#include "testing/eval_support.h"

namespace {

#ifdef KORVEL_SANITIZED
constexpr int GAMES_PER_START = 8;
#else
constexpr int GAMES_PER_START = 40;
#endif
constexpr int PLIES_PER_GAME = 120;

// Penalty per line holding an own pawn, as the evaluation weighs it.
struct LineWeight {
    int opening, endgame;
};
constexpr LineWeight BISHOP_WEIGHT = {10, 20};
constexpr LineWeight ROOK_WEIGHT = {10, 20};
constexpr LineWeight QUEEN_WEIGHT = {5, 10};

int lines_with_own_pawn(const Board& board, int sq, std::initializer_list<int> steps, int pawn) {
    int lines = 0;
    for (int step : steps) {
        for (int c = sq + step; board.squares[c] != EDGE; c += step) {
            if (board.squares[c] == pawn) {
                lines++;
                break;
            }
        }
    }
    return lines;
}

// The term of one colour (positive), found by walking its sliders' forward lines.
LineWeight walked_penalty(const Board& board, int colour) {
    const int up = colour == WHITE ? 16 : -16;
    const int pawn = PAWN_OF_COLOUR[colour];
    LineWeight total = {0, 0};
    for (int i = board.list_start[colour]; i < board.list_end[colour]; i++) {
        const int sq = board.piece_list[i];
        const int kind = board.squares[sq] & ~3;
        LineWeight weight;
        int lines;
        if (kind == BISHOP_FLAG) {
            weight = BISHOP_WEIGHT;
            lines = lines_with_own_pawn(board, sq, {up - 1, up + 1}, pawn);
        } else if (kind == ROOK_FLAG) {
            weight = ROOK_WEIGHT;
            lines = lines_with_own_pawn(board, sq, {up}, pawn);
        } else if (kind == (BISHOP_FLAG | ROOK_FLAG)) {
            weight = QUEEN_WEIGHT;
            lines = lines_with_own_pawn(board, sq, {up - 1, up, up + 1}, pawn);
        } else {
            continue;
        }
        total.opening += lines * weight.opening;
        total.endgame += lines * weight.endgame;
    }
    return total;
}

TEST(SliderLines, SetLookupsAgreeWithWalkingTheLines) {
    TestRandom random{0x5eed5eedULL};
    static EvalCache cache;
    int positions = 0, penalised = 0;
    for (const char* fen : PLAYOUT_FENS) {
        for (int game = 0; game < GAMES_PER_START; game++) {
            random_playout(fen, random, PLIES_PER_GAME, [&](const Board& board) {
                EvalBreakdown terms;
                evaluate_breakdown(board, cache, terms);
                const LineWeight white = walked_penalty(board, WHITE);
                const LineWeight black = walked_penalty(board, BLACK);
                ASSERT_EQ(terms.slider_opening[WHITE], -white.opening);
                ASSERT_EQ(terms.slider_endgame[WHITE], -white.endgame);
                ASSERT_EQ(terms.slider_opening[BLACK], black.opening);
                ASSERT_EQ(terms.slider_endgame[BLACK], black.endgame);

                PawnSquares expected;
                pawn_squares_compute(board, expected);
                int opening, endgame;
                ASSERT_EQ(pawn_probe_squares(cache.pawns, board, opening, endgame), expected);
                positions++;
                penalised += white.opening + black.opening != 0;
            });
        }
    }
    // The walk must have seen both kinds of position.
    EXPECT_GT(penalised, positions / 10);
    EXPECT_LT(penalised, positions);
}

// Lines that end at the board's side must not wrap round to the far file.
TEST(SliderLines, LinesStopAtTheEdge) {
    struct Case {
        const char* what;
        const char* fen;
        int white_opening, black_opening;  // the penalties (positive)
    };
    const Case cases[] = {
        {"h2 bishop, a4 pawn: past the h-file", "4k3/8/8/8/P7/8/7B/4K3 w - - 0 1", 0, 0},
        {"a2 bishop, h2 pawn: past the a-file", "4k3/8/8/8/8/8/B6P/4K3 w - - 0 1", 0, 0},
        {"h7 black bishop, a7 pawn", "4k3/p6b/8/8/8/8/8/4K3 b - - 0 1", 0, 0},
        {"b1 bishop, a2 pawn", "4k3/8/8/8/8/8/P7/1B2K3 w - - 0 1", 10, 0},
        {"a1 rook, a7 pawn far up the file", "4k3/P7/8/8/8/8/8/R3K3 w - - 0 1", 10, 0},
        {"d1 queen: e2 and d5 ahead", "4k3/8/8/3P4/8/8/4P3/3QK3 w - - 0 1", 10, 0},
        {"black rook h8, pawn h2 down the file", "4k2r/8/8/8/8/8/7p/4K3 b - - 0 1", 0, 10},
    };
    static EvalCache cache;
    for (const Case& c : cases) {
        Board board;
        board_from_fen(board, c.fen);
        EvalBreakdown terms;
        evaluate_breakdown(board, cache, terms);
        EXPECT_EQ(terms.slider_opening[WHITE], -c.white_opening) << c.what;
        EXPECT_EQ(terms.slider_opening[BLACK], c.black_opening) << c.what;
        EXPECT_EQ(walked_penalty(board, WHITE).opening, c.white_opening) << c.what;
        EXPECT_EQ(walked_penalty(board, BLACK).opening, c.black_opening) << c.what;
    }
}

}  // namespace
