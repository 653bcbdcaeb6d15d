// Move ordering: the per-move ordering score, and the killer and history
// tables that learn which quiet moves cut off.
#include "search/ordering.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "base/invariant.h"
#include "board/board.h"
#include "movegen/move_list.h"

namespace {

// Scores moves for a search to try in order, and learns from cut-offs which quiet moves to try
// early. The scores fall into separate bands: hash move, captures with en passant, quiet
// promotions, the two killers, then history. The record functions change the tables that later
// scoring reads, so ordering_clear has to run before either. The variants that take killers from
// the caller share the same helpers and history.
constexpr int ORDER_EN_PASSANT = 5;
// Six exceeds the widest attacker spread (king 5, pawn 0), so the better victim wins whatever
// takes it: king takes knight is 6 - 5 + 5 = 6, pawn takes pawn 5.
constexpr int CAPTURE_VICTIM_WEIGHT = 6;
constexpr int CAPTURE_BASE = 5;
// Puts quiet promotions just under the weakest capture: queen 4 - 5 = -1 and knight 1 - 5 = -4,
// against 0 for king takes pawn.
constexpr int PROMOTION_BASE = -5;
// Shifts history counters (0..16383) below both killers.
constexpr int HISTORY_OFFSET = 32766;

constexpr int piece_type(int index) { return index >> 1; }

// Capture scores by victim and attacker piece index: most valuable victim
// first, then least valuable attacker.
constexpr std::array<std::array<std::int8_t, 12>, 12> CAPTURE_ORDER = [] {
    std::array<std::array<std::int8_t, 12>, 12> t{};
    for (int victim = 0; victim < 12; victim++)
        for (int mover = 0; mover < 12; mover++)
            t[victim][mover] =
                static_cast<std::int8_t>(CAPTURE_VICTIM_WEIGHT * piece_type(victim) - piece_type(mover) + CAPTURE_BASE);
    return t;
}();

// The killers of the height are passed in, read once per list.
inline int order_score(const std::uint16_t (&history)[12][64], int move, const Board& board, int hash_move,
                       int killer_1, int killer_2) {
    if (move == hash_move) return ORDER_HASH_MOVE;
    const int to = move_to_square(move);
    const int victim = board.squares[to];
    const int mover = PIECE_TO_INDEX[board.squares[move_from_square(move)]];
    KORVEL_INVARIANT(mover >= 0 && mover < 12 && move_to(move) >= 0 && move_to(move) < 64);
    // Neither promotion nor en passant: both have the top flag bit.
    if ((move & MOVE_PROMOTION) == 0) {
        // Killers are compared only when the destination is empty: a killer that captures in this
        // position takes its capture score instead.
        if (victim == EMPTY) {
            if (move == killer_1) return ORDER_KILLER_1;
            if (move == killer_2) return ORDER_KILLER_2;
            // Runs from -32766 for an untouched counter to 16383 - 32766 = -16383, still under the
            // second killer's -16001 and within the list's 16-bit scores.
            return history[mover][move_to(move)] - HISTORY_OFFSET;
        }
        return CAPTURE_ORDER[PIECE_TO_INDEX[victim]][mover];
    }
    if (move_is_en_passant(move)) return ORDER_EN_PASSANT;
    // A capturing promotion counts as a pawn capture.
    if (victim != EMPTY) return CAPTURE_ORDER[PIECE_TO_INDEX[victim]][mover];
    return piece_type(PIECE_TO_INDEX[promotion_piece(move, board)]) + PROMOTION_BASE;
}

}  // namespace

void ordering_clear(OrderingTables& tables) {
    for (auto& row : tables.killers) std::fill(std::begin(row), std::end(row), Move{MOVE_NONE});
    for (auto& row : tables.history) std::fill(std::begin(row), std::end(row), std::uint16_t{0});
}

int move_order_score(const OrderingTables& tables, int move, const Board& board, int hash_move, int height) {
    KORVEL_INVARIANT(height >= 0 && height < KILLER_HEIGHTS);
    return order_score(tables.history, move, board, hash_move, tables.killers[height][0], tables.killers[height][1]);
}

namespace {

inline void score_list(const std::uint16_t (&history)[12][64], MoveList& list, const Board& board, int hash_move,
                       int killer_1, int killer_2) {
    const int count = list.count;
    for (int i = 0; i < count; i++)
        list.scores[i] =
            static_cast<std::int16_t>(order_score(history, list.moves[i], board, hash_move, killer_1, killer_2));
}

// A quiet move that cut off: it becomes the first killer, and its history
// counter grows by depth squared (all counters halve at the limit).
inline void record_good(std::uint16_t (&history)[12][64], Move* killers, int move, const Board& board, int depth) {
    // Without this test a repeated killer would fill both slots. A move that was second swaps
    // places with the first.
    if (killers[0] != move) {
        killers[1] = killers[0];
        killers[0] = static_cast<Move>(move);
    }
    const int mover = PIECE_TO_INDEX[board.squares[move_from_square(move)]];
    KORVEL_INVARIANT(mover >= 0 && mover < 12 && move_to(move) >= 0 && move_to(move) < 64);
    std::uint16_t& counter = history[mover][move_to(move)];
    counter = static_cast<std::uint16_t>(counter + depth * depth);
    // Halving the whole table roughly keeps the counters' proportions. One pass is enough for
    // depths up to 128: 16383 + 16384 = 32767 becomes 16383.
    if (counter >= HISTORY_LIMIT) {
        for (auto& row : history)
            for (std::uint16_t& c : row) c >>= 1;
    }
}

// En passant needs its own test because its destination is empty.
inline bool is_quiet(int move, const Board& board) {
    return !move_is_promotion(move) && !move_is_en_passant(move) && board.squares[move_to_square(move)] == EMPTY;
}

}  // namespace

void score_moves(const OrderingTables& tables, MoveList& list, const Board& board, int height, int hash_move) {
    // A lone move needs no ordering; its score is left as it was, so callers cannot count on a
    // fresh one.
    if (list.count <= 1) return;
    KORVEL_INVARIANT(height >= 0 && height < KILLER_HEIGHTS);
    score_list(tables.history, list, board, hash_move, tables.killers[height][0], tables.killers[height][1]);
}

void score_moves_with_killers(const OrderingTables& tables, MoveList& list, const Board& board, int hash_move,
                              const Move (&killers)[2]) {
    if (list.count <= 1) return;
    score_list(tables.history, list, board, hash_move, killers[0], killers[1]);
}

// The board must stand as before the move: the mover is read from the square it leaves, quietness
// from the square it enters.
void record_good_move(OrderingTables& tables, int move, int height, const Board& board, int depth) {
    if (!is_quiet(move, board)) return;
    KORVEL_INVARIANT(height >= 0 && height < KILLER_HEIGHTS);
    record_good(tables.history, tables.killers[height], move, board, depth);
}

void record_good_move_with_killers(OrderingTables& tables, Move (&killers)[2], int move, const Board& board,
                                   int depth) {
    if (!is_quiet(move, board)) return;
    record_good(tables.history, killers, move, board, depth);
}

// Does not test for quietness, so the caller must pass a quiet move, with the board as before it.
// Killers stay as they are.
void record_bad_quiet(OrderingTables& tables, int move, const Board& board, int depth) {
    const int mover = PIECE_TO_INDEX[board.squares[move_from_square(move)]];
    std::uint16_t& counter = tables.history[mover][move_to(move)];
    const int malus = depth * depth;
    // The floor matters because the counter is unsigned: 90 - 100 would wrap to 65526 and score
    // 32760, above every capture.
    counter = static_cast<std::uint16_t>(counter > malus ? counter - malus : 0);
}
