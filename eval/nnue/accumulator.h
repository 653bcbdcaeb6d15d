// The first layer's sums for both views (the accumulators): from scratch
// from a board, updated by the features a move changes, and turned into the
// network's value; and the per-thread stack that follows the search's path.
#pragma once

#include <cstdint>

#include "eval/nnue/network.h"

struct Board;
struct UndoRecord;

namespace network {

// Views and colours of the network: 0 White, 1 Black. The board's colour
// codes (BLACK 1, WHITE 2) are converted here and nowhere else.
inline constexpr int network_colour(int colour_code) { return 2 - colour_code; }

struct alignas(64) Accumulator {
    std::int16_t v[2][HIDDEN];  // by view

    bool operator==(const Accumulator&) const = default;
};

// One piece on one square, as the input row of each view.
struct Feature {
    std::uint16_t row[2];  // by view
};

// The inputs a move turns off and on: at most two of each (castling moves
// two pieces; an en passant or a promotion that captures takes two away).
struct FeatureDelta {
    std::uint8_t removed_count;
    std::uint8_t added_count;
    Feature removed[2];
    Feature added[2];
};

// A piece code on a Square cell.
Feature feature_of(int piece, int square);

// The changes of a move, read from the board after it and its undo record.
void delta_of_move(const Board& after, int move, const UndoRecord& undo, FeatureDelta& delta);

void accumulator_refresh(const Network& net, const Board& board, Accumulator& acc);
// to = from with the delta applied (to may be from).
void accumulator_update(const Network& net, const Accumulator& from, const FeatureDelta& delta, Accumulator& to);

// The network's value in centipawns from the side to move's point of view
// (a colour code), held inside +-(SCORE_LIMIT - 1).
inline constexpr int SCORE_LIMIT = 20000;
int accumulator_evaluate(const Network& net, const Accumulator& acc, int side, int piece_count);
// The raw 32-bit output sum of one bucket (the paths are compared on it).
std::int32_t output_sum(const Network& net, const Accumulator& acc, int side, int bucket);

int board_piece_count(const Board& board);
// From scratch: refresh, then evaluate.
int evaluate_board(const Network& net, const Board& board);

// One entry per ply of a search: entry h holds the sums of the position at
// height h, or, until an evaluation there needs them, only the delta from
// entry h - 1. Making a move at height h writes entry h + 1; unmaking needs
// nothing, since the next move made at h overwrites it.
inline constexpr int STACK_SIZE = 72;

struct AccumulatorStack {
    Accumulator entries[STACK_SIZE];
    FeatureDelta deltas[STACK_SIZE];
    bool computed[STACK_SIZE];
};

// The search's root, at the given height, from scratch.
void stack_set_root(AccumulatorStack& stack, const Network& net, const Board& board, int height);

inline void stack_push_move(AccumulatorStack& stack, int height, const Board& after, int move, const UndoRecord& undo) {
    delta_of_move(after, move, undo, stack.deltas[height]);
    stack.computed[height] = false;
}

// A null move changes no input.
inline void stack_push_null(AccumulatorStack& stack, int height) {
    stack.deltas[height].removed_count = 0;
    stack.deltas[height].added_count = 0;
    stack.computed[height] = false;
}

// The sums at height, where the position is board: computed from the
// nearest computed entry below it (from the board if there is none).
const Accumulator& stack_accumulator(AccumulatorStack& stack, const Network& net, const Board& board, int height);

// The value of the position at height, which is board.
int stack_evaluate(AccumulatorStack& stack, const Network& net, const Board& board, int height);

}  // namespace network
