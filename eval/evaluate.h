// The static evaluation, from the side to move's point of view.
#pragma once

struct Board;

int evaluate_position(const Board& board);
