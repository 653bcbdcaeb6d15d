// Whether a move from outside (the GUI's move text) is one of the legal moves
// of a position, in check or not.
#include "attack/attack_tables.h"
#include "board/board.h"
#include "movegen/generate.h"
#include "movegen/legality.h"
#include "movegen/move_list.h"

// Exact in every position the board accepts: the pseudo-legal moves are made
// and tested one by one, as for the root list, so no precondition of the fast
// tests is needed. Castling is offered only when the king is not attacked.
bool move_is_legal(Board& board, int move) {
    if (move == MOVE_NONE || move == MOVE_NULL) return false;
    MoveList list;
    list.count = 0;
    gen_piece_moves(board, list);
    gen_en_passant(board, list);
    if (!square_is_attacked(board, board.side ^ 3, king_square(board, board.side))) gen_castling(board, list);
    for (int i = 0; i < list.count; i++) {
        if (list.moves[i] != move) continue;
        MoveList single;
        single.count = 1;
        single.moves[0] = list.moves[i];
        filter_legal_by_making(single, board);
        return single.count == 1;
    }
    return false;
}
