// Position arguments of korvel-tool subcommands.
#pragma once

struct Board;

// Sets the board from a FEN text, or the start position for the word
// "startpos". A FEN the engine refuses ends the process as in the engine,
// with the same message. With chess960, the castling of Chess960.
void tool_board_from_arg(Board& board, const char* arg, bool chess960 = false);
