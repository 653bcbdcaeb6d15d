// Draw and material predicates asked by the search at every node.
#pragma once

struct Board;

bool is_draw(const Board& board);
bool side_has_pieces(const Board& board);
bool either_side_weak(const Board& board);
