// Standard algebraic notation (SAN), as PGN move text uses it.
#pragma once

#include <string>
#include <string_view>

struct Board;

// The SAN of a legal move of the position, with "+" or "#" when it gives
// check or mate. The board is changed while it runs and restored.
std::string move_to_san(Board& board, int move);
// The legal move that a SAN token (check marks and "!?" annotations allowed,
// "0-0" accepted for "O-O") or a coordinate token ("e2e4", "e7e8q") names,
// else MOVE_NONE.
int move_from_san(Board& board, std::string_view token);
// Whether the side to move is in check.
bool side_in_check(const Board& board);
