// The static evaluation, from the side to move's point of view.
#pragma once

struct Board;

int evaluate_position(const Board& board);

// Every term of one evaluation, for tools and tests. All values but `value`
// are from White's point of view; the slider and shut-in-rook terms are kept
// per colour (indexed by colour code) as they enter the White-minus-Black sums.
struct EvalBreakdown {
    int phase;
    int material_opening, material_endgame;
    int pst_opening, pst_endgame;
    int pawn_opening, pawn_endgame;
    int slider_opening[3], slider_endgame[3];
    int shut_rook_opening[3];
    int opening, endgame;  // totals before the blend
    int blended;           // White's view, before the side to move and the clamp
    int value;             // what evaluate_position returns
};

// Fills the record with the terms of the same computation evaluate_position
// runs, and returns the same value.
int evaluate_breakdown(const Board& board, EvalBreakdown& terms);
