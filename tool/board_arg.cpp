// Position arguments of korvel-tool subcommands.
#include "tool/board_arg.h"

#include <cstring>

#include "board/board.h"

void tool_board_from_arg(Board& board, const char* arg) {
    board_from_fen(board, std::strcmp(arg, "startpos") == 0 ? START_FEN : arg);
}
