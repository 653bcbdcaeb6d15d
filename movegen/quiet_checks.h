// Quiet moves that give check, for the quiescence search.
#pragma once

struct Board;
struct MoveList;

void gen_checking_quiets(MoveList& list, Board& board);
