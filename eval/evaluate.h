// The static evaluation, from the side to move's point of view.
#pragma once

#include "eval/material.h"
#include "eval/pawn.h"

struct Board;

// The caches of one evaluator. Whoever runs evaluations owns one (a search, a
// tool) and passes it to every call; a zero-filled record is empty. Large: keep
// it out of the stack.
struct EvalCache {
    MaterialTable material;
    PawnTable pawns;
};

// Both tables empty, as zero-filled at start-up.
void eval_cache_clear(EvalCache& cache);
int evaluate_position(const Board& board, EvalCache& cache);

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
int evaluate_breakdown(const Board& board, EvalCache& cache, EvalBreakdown& terms);
