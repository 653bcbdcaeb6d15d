// Position arguments of korvel-tool subcommands.
#pragma once

struct Board;

// Sets the board from a FEN text, or the start position for the word
// "startpos". A bad FEN ends the process as in the engine.
void tool_board_from_arg(Board& board, const char* arg);
