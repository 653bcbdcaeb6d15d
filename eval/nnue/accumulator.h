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

// One piece on one square, as the input row of each view (the rows of the
// view's king bucket, the squares flipped when the view's king asks for it).
struct Feature {
    std::uint16_t row[2];  // by view
};

// The inputs a move turns off and on: at most two of each (castling moves
// two pieces; an en passant or a promotion that captures takes two away).
// The rows are those of each view's king after the move; a view whose king
// changed its bucket or flip is refreshed instead, and its rows go unused.
struct FeatureDelta {
    std::uint8_t removed_count;
    std::uint8_t added_count;
    Feature removed[2];
    Feature added[2];
};

// Bits of the views (1 << view) that a move sends to a refresh.
inline constexpr int REFRESH_WHITE = 1, REFRESH_BLACK = 2;

// A move's changes as the board gives them, before any row is looked up: the
// pieces (board codes) taken off and put on their squares (Square cells),
// and each view's own king square after the move (Square cells), which picks
// the rows. The rows are found only when an evaluation needs the sums, which
// most moves of a search never reach.
struct MoveChange {
    std::uint8_t removed_count;
    std::uint8_t added_count;
    std::uint8_t removed_piece[2];
    std::uint8_t removed_square[2];
    std::uint8_t added_piece[2];
    std::uint8_t added_square[2];
    std::uint8_t king_square[2];  // by view
};

// The changes of a move, read from the board after it and its undo record;
// returns the views whose own king changed its bucket or its flip.
int change_of_move(const Network& net, const Board& after, int move, const UndoRecord& undo, MoveChange& change);

void accumulator_refresh(const Network& net, const Board& board, Accumulator& acc);
// One view only, from the board.
void accumulator_refresh_view(const Network& net, const Board& board, int view, Accumulator& acc);
// to = from with the delta applied (to may be from), both views by the
// delta's rows (a refresh the move needs is the caller's business).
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

// One entry per ply of a search: each view of entry h holds the sums of the
// position at height h, or, until an evaluation there needs them, only the
// change from entry h - 1 (and whether the move refreshes the view). Making a
// move at height h writes entry h + 1; unmaking needs nothing, since the next
// move made at h overwrites it.
inline constexpr int STACK_SIZE = 72;

struct AccumulatorStack {
    Accumulator entries[STACK_SIZE];
    MoveChange changes[STACK_SIZE];
    std::uint8_t refresh[STACK_SIZE];   // REFRESH_* bits of the move into the entry
    std::uint8_t computed[STACK_SIZE];  // by view, the same bits
};

// The search's root, at the given height, from scratch.
void stack_set_root(AccumulatorStack& stack, const Network& net, const Board& board, int height);

inline void stack_push_move(AccumulatorStack& stack, const Network& net, int height, const Board& after, int move,
                            const UndoRecord& undo) {
    stack.refresh[height] = static_cast<std::uint8_t>(change_of_move(net, after, move, undo, stack.changes[height]));
    stack.computed[height] = 0;
}

// A null move changes no input.
inline void stack_push_null(AccumulatorStack& stack, int height) {
    stack.changes[height].removed_count = 0;
    stack.changes[height].added_count = 0;
    stack.refresh[height] = 0;
    stack.computed[height] = 0;
}

// The sums at height, where the position is board: each view computed from
// its nearest computed entry below, or from the board if there is none or a
// move on the way refreshes the view.
const Accumulator& stack_accumulator(AccumulatorStack& stack, const Network& net, const Board& board, int height);

// The value of the position at height, which is board.
int stack_evaluate(AccumulatorStack& stack, const Network& net, const Board& board, int height);

}  // namespace network
