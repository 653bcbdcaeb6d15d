// The self-play data generator's packing of a position.
#pragma once
#include "board/board.h"
#include "tool/nnue/training_data.h"

// The position with its search score (side to move's view) and ply; the
// result is filled in when the game has ended.
TrainingPosition training_position(const Board& board, int score, int ply);
