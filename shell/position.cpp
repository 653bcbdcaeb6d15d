// The "position" command (placeholder until the board lands).
#include "shell/position.h"

Board game_board;

void position_command(const char*) {}
