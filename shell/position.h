// The "position" command, the game position, and moves as coordinate text.
#pragma once

#include "board/board.h"

extern Board game_board;

void position_command(const char* line);
int move_from_text(const char* text, const Board& board);
bool move_to_text(int move, char* buffer, int size);
bool moves_to_text(const Move* moves, char* buffer, int size);
