// Korvel: a UCI chess engine. Start-up in its fixed order, then the command loop.
#include "board/board.h"
#include "shell/console.h"
#include "shell/options.h"
#include "shell/position.h"
#include "shell/startup.h"
#include "shell/uci.h"

int main() {
    init_console_io();
    options_init();
    init_engine_tables();
    board_from_fen(game_board, START_FEN);
    for (;;) handle_command();
}
