// Pseudo-legal move generation in a fixed order of output.
#pragma once

struct Board;
struct MoveList;

void gen_pseudo_legal(const Board& board, MoveList& list);
void gen_piece_moves(const Board& board, MoveList& list);
void gen_en_passant(const Board& board, MoveList& list);
void gen_castling(const Board& board, MoveList& list);  // not in check
void gen_tactical(const Board& board, MoveList& list);
void add_pawn_move(MoveList& list, int from, int to);
