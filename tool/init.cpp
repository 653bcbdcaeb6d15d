// The engine's start-up tables, built for the tool's subcommands.
#include "board/keys.h"
#include "board/make_move.h"
#include "board/types.h"
#include "eval/pst.h"
#include "shell/startup.h"
#include "tool/commands.h"

void tool_init() {
    init_engine_tables();
    // The board's tables, again: they are idempotent, and the tool must work
    // while the start-up sequence is still being completed.
    init_square_tables();
    init_piece_index();
    init_castle_masks();
    init_piece_square_tables();
    init_castle_keys();
}
