// Start-up of the engine's constant tables. The order matters: later tables
// are built from earlier ones, and the start position reads several of them.
#include "shell/startup.h"

#include "attack/attack_tables.h"
#include "board/keys.h"
#include "board/make_move.h"
#include "board/types.h"
#include "eval/pst.h"

void init_engine_tables() {
    init_square_tables();
    init_piece_index();
    init_attack_tables();
    init_piece_square_tables();
    init_castle_keys();
}
