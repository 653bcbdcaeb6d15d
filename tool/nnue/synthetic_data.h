// Positions for the trainer's tests and speed runs before self-play data
// exists: random legal games from the start position, each position scored by
// its material balance and given the result the final material suggests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tool/nnue/board_record.h"
#include "tool/nnue/training_data.h"

struct Board;

// Material in centipawns (100, 300, 300, 500, 900) from the side to move's view.
int material_balance(const Board& board);

std::vector<TrainingPosition> synthetic_positions(std::size_t count, std::uint64_t seed);
