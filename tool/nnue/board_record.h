// The training record of a board: the one packing that the data generator,
// the synthetic data and the tests share.
#pragma once

#include "tool/nnue/training_data.h"

struct Board;

// Score from the side to move's point of view; result 0 Black won, 1 draw,
// 2 White won.
TrainingPosition training_position_from_board(const Board& board, int score, int result, int ply);
