// The complete legal move list of any position, and the legality of a move
// that comes from outside.
#pragma once

struct Board;
struct MoveList;

// The legal moves of any position (in check or not) in generation order:
// piece moves, en passant, castling when not in check, each tested by making it.
void gen_legal_moves(Board& board, MoveList& list);

// Whether the move is one of the legal moves of the position (any position,
// in check or not). For moves that come from outside, such as the GUI's.
bool move_is_legal(Board& board, int move);
