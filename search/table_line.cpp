// Completing a best line from the transposition table.
#include "search/table_line.h"

#include "board/board.h"
#include "board/draw.h"
#include "board/make_move.h"
#include "movegen/legal_move.h"
#include "search/pv.h"
#include "search/tt.h"

// Replays the line on a copy of root so that board.key is the key to probe next, then lets the
// table extend it. max_moves limits only the appended moves: a line of three with a cap of 1 stays
// three.
int table_line_complete(const HashTable& table, const Board& root, Move* pv, int max_moves) {
    if (max_moves > PV_SIZE - 1) max_moves = PV_SIZE - 1;
    Board board = root;
    int length = 0;
    while (length < PV_SIZE - 1 && pv[length] != MOVE_NONE && move_is_legal(board, pv[length])) {
        UndoRecord undo;
        make_move(board, undo, pv[length]);
        length++;
    }
    // Tested before the first probe too, so that a line already ending in a draw gets no table
    // move.
    bool drawn = is_draw(board);
    while (!drawn && length < max_moves) {
        int move, depth, bound, value;
        if (!hash_probe(table, board.key, move, depth, bound, value) || move == MOVE_NONE) break;
        if (!move_is_legal(board, move)) break;
        UndoRecord undo;
        make_move(board, undo, move);
        pv[length++] = static_cast<Move>(move);
        drawn = is_draw(board);
    }
    pv[length] = MOVE_NONE;
    return length;
}
