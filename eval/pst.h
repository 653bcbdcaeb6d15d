// Building the piece-square values into the board's piece-square storage.
#pragma once

#include "base/pst.h"

void init_piece_square_tables();
