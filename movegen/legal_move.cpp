// The complete legal move list of any position, and whether a move from
// outside (the GUI's move text) is one of those moves.
#include "movegen/legal_move.h"

#include "attack/attack_tables.h"
#include "board/board.h"
#include "movegen/generate.h"
#include "movegen/legality.h"
#include "movegen/move_list.h"

// Exact in every position the board accepts, in check or not: the moves are
// made and tested one by one, so no precondition of the fast tests is needed.
void gen_legal_moves(Board& board, MoveList& list) {
    list.count = 0;
    gen_piece_moves(board, list);
    gen_en_passant(board, list);
    if (!square_is_attacked(board, board.side ^ 3, king_square(board, board.side))) gen_castling(board, list);
    filter_legal_by_making(list, board);
}

bool move_is_legal(Board& board, int move) {
    if (move == MOVE_NONE || move == MOVE_NULL) return false;
    MoveList list;
    gen_legal_moves(board, list);
    for (int i = 0; i < list.count; i++)
        if (list.moves[i] == move) return true;
    return false;
}
