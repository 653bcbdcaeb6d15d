// The "position" command and playing move text on a board.
#pragma once

#include "board/board.h"

// Sets the game position from a "position" line; chess960: castling fields
// and castling moves read as Chess960's ("UCI_Chess960").
void position_command(Board& game_board, const char* line, bool chess960 = false);

// Plays one move token of length characters if it is a legal move of the
// board (a promotion letter may be in upper case); false (board unchanged)
// otherwise. Keeps the key history bounded.
bool play_move_text(Board& board, const char* token, int length);
// Plays the blank-separated move tokens of a text up to the first one that is
// not a legal move; the position reached so far stays.
void play_moves(Board& board, const char* text);
