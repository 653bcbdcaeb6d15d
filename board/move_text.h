// Moves as coordinate text ("e2e4", "e7e8q", "--" for the null move).
#pragma once

#include "board/types.h"

struct Board;

// The move a token of exactly length characters names in the position (4, or
// 5 with a lower-case promotion letter), its flags read from the board, or
// MOVE_NONE when the text is no move. Legality is not tested. On a Chess960
// board a king move onto its own rook is castling, on any other a king move
// of two files.
int move_from_token(const char* text, int length, const Board& board);
// The same for a 0-terminated text; at most 5 characters are read.
int move_from_text(const char* text, const Board& board);
// False, with nothing written, when the buffer has fewer than 6 characters.
bool move_to_text(int move, char* buffer, int size);
// A 0-terminated line, blank-separated; false when the buffer has fewer than
// 512 characters, and a longer line is cut after its last whole move.
bool moves_to_text(const Move* moves, char* buffer, int size);
