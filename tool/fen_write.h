// A position as FEN text, the inverse of board_from_fen.
#pragma once

#include <string>

struct Board;

// The board does not keep the move number, so the caller gives it.
std::string board_to_fen(const Board& board, int fullmove);
