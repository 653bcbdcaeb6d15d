/*
 * Random games from the start position, played with a fixed seed so that a failure repeats, supply
 * the boards; each one is packed, unpacked and compared with itself before the next move.
 */
#include "tool/nnue/datagen.h"

#include <gtest/gtest.h>

#include "board/board.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "movegen/legal_move.h"
#include "movegen/move_list.h"
#include "tool/commands.h"

// Every position of random games packs to 32 bytes that unpack to the same
// pieces on the same squares, with the side to move and the score kept.
TEST(TrainingData, PackedPositionsUnpackToTheBoard) {
    tool_init();
    std::uint64_t state = 7;
    for (int game = 0; game < 40; game++) {
        Board board;
        board_from_fen(board, START_FEN);
        for (int ply = 0; ply < 160; ply++) {
            // The score passed in is only a marker running from -80 to 79, so negative values have
            // to survive the packing too.
            const TrainingPosition p = training_position(board, ply - 80, ply);
            PlacedPiece pieces[32];
            const int n = training_pieces(p, pieces);
            int on_board = 0;
            for (int s = 0; s < 64; s++) on_board += PIECE_TO_INDEX[board.squares[SQUARE_FROM_64[s]]] >= 0;
            ASSERT_EQ(n, on_board);
            for (int i = 0; i < n; i++) {
                const int index = PIECE_TO_INDEX[board.squares[SQUARE_FROM_64[pieces[i].square]]];
                ASSERT_GE(index, 0);
                EXPECT_EQ(pieces[i].kind, index >> 1);
                // Odd piece indices are White's, and records store White as colour 0.
                EXPECT_EQ(pieces[i].colour, (index & 1) ? 0 : 1);
            }
            EXPECT_EQ(p.side, board.side == WHITE ? 0 : 1);
            EXPECT_EQ(p.score, ply - 80);
            MoveList list;
            gen_legal_moves(board, list);
            if (list.count == 0) break;
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            UndoRecord undo;
            // The shift drops the generator's low bits, which repeat with short periods in a
            // power-of-two modulus.
            make_move(board, undo, list.moves[(state >> 33) % list.count]);
        }
    }
}
