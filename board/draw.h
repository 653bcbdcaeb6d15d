// Draw and material predicates asked by the search at every node.
#pragma once

struct Board;

bool is_draw(const Board& board);
// Neither side has the material left to mate, however badly the other plays.
bool insufficient_material(const Board& board);
// How often the position occurred before, among the plies since the last
// capture, pawn move or set-up (the only ones that can repeat it). Games use
// it for the threefold rule; the search already stops at one.
int earlier_occurrences(const Board& board);
// Whether the side to move (or the colour) has a piece other than king and pawns.
bool side_has_pieces(const Board& board);
bool colour_has_pieces(const Board& board, int colour);
bool either_side_weak(const Board& board);
