// Position arguments of korvel-tool subcommands.
#include "tool/dev/board_arg.h"

#include <cstring>

#include "board/board.h"
#include "board/fen.h"

// Turns the word "startpos" into START_FEN and hands any other text on unchanged, with its length
// and castling choice.
void tool_board_from_arg(Board& board, const char* arg, bool chess960) {
    const char* fen = std::strcmp(arg, "startpos") == 0 ? START_FEN : arg;
    board_from_game_fen(board, fen, static_cast<int>(std::strlen(fen)), chess960);
}
