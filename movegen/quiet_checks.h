// Quiet moves that give check, for the quiescence search.
#pragma once

struct Board;
struct MoveList;

void gen_checking_quiets(MoveList& list, Board& board);
void gen_quiet_piece_checks(MoveList& list, const Board& board);
void gen_castling_checks(Board& board, MoveList& list);
void add_if_check(Board& board, MoveList& list, int move);
