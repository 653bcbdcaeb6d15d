// Start-up tables for the board tests, built once for the whole test binary.
#include <gtest/gtest.h>

#include "attack/attack_tables.h"
#include "board/keys.h"
#include "board/make_move.h"
#include "board/types.h"
#include "eval/pst.h"
#include "shell/startup.h"

namespace {

class BoardTablesEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        init_engine_tables();
        // Idempotent; repeated here while the start-up sequence is completed.
        init_square_tables();
        init_piece_index();
        init_attack_tables();
        init_castle_masks();
        init_piece_square_tables();
        init_castle_keys();
    }
};

const ::testing::Environment* const BOARD_ENVIRONMENT =
    ::testing::AddGlobalTestEnvironment(new BoardTablesEnvironment);

}  // namespace
