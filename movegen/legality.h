// Legality of pseudo-legal moves, and whether a move gives check.
#pragma once

struct AttackInfo;
struct Board;
struct MoveList;

// Precondition: the side to move is not in check. The board is changed while
// the function runs and restored before it returns.
bool pseudo_move_legal(Board& board, int move, const AttackInfo& info);
void filter_legal(MoveList& list, Board& board, const AttackInfo& info);
void filter_legal_by_making(MoveList& list, Board& board);
bool gives_check(Board& board, int move);
