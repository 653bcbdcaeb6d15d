// Whether a move from outside is one of the legal moves of a position
// (placeholder: only the obvious tests until the generators land).
#include "board/board.h"
#include "movegen/legality.h"

bool move_is_legal(Board& board, int move) {
    if (move == MOVE_NONE || move == MOVE_NULL) return false;
    const int piece = board.squares[move_from_square(move)];
    const int target = board.squares[move_to_square(move)];
    return (piece & board.side) != 0 && (target & board.side) == 0;
}
