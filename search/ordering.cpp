// Move ordering: the per-move ordering score, and the killer and history
// tables that learn which quiet moves cut off.
#include "search/ordering.h"


#include "board/board.h"
#include "movegen/move_list.h"

Move killer_moves[KILLER_HEIGHTS][2];
std::uint16_t history_table[12][64];

namespace {

constexpr int ORDER_EN_PASSANT = 5;
constexpr int CAPTURE_VICTIM_WEIGHT = 6;
constexpr int CAPTURE_BASE = 5;
constexpr int PROMOTION_BASE = -5;
// Shifts history counters (0..16383) below both killers.
constexpr int HISTORY_OFFSET = 32766;

constexpr int piece_type(int index) { return index >> 1; }

}  // namespace

int move_order_score(int move, const Board& board, int hash_move, int height) {
    if (move == hash_move) return ORDER_HASH_MOVE;
    const int from = move_from_square(move);
    const int to = move_to_square(move);
    const int mover = PIECE_TO_INDEX[board.squares[from]];
    const bool promotion = move_is_promotion(move);
    const bool en_passant = move_is_en_passant(move);
    if (!promotion && !en_passant && board.squares[to] == EMPTY) {
        if (move == killer_moves[height][0]) return ORDER_KILLER_1;
        if (move == killer_moves[height][1]) return ORDER_KILLER_2;
        return history_table[mover][move_to(move)] - HISTORY_OFFSET;
    }
    if (en_passant) return ORDER_EN_PASSANT;
    // Most valuable victim first, then least valuable attacker; a capturing
    // promotion counts as a pawn capture.
    if (board.squares[to] != EMPTY)
        return CAPTURE_VICTIM_WEIGHT * piece_type(PIECE_TO_INDEX[board.squares[to]]) - piece_type(mover) +
               CAPTURE_BASE;
    return piece_type(PIECE_TO_INDEX[promotion_piece(move, board)]) + PROMOTION_BASE;
}

void score_moves(MoveList& list, const Board& board, int height, int hash_move) {
    if (list.count <= 1) return;
    for (int i = 0; i < list.count; i++)
        list.scores[i] = static_cast<std::int16_t>(move_order_score(list.moves[i], board, hash_move, height));
}

void record_good_move(int move, int height, const Board& board, int depth) {
    const int to = move_to_square(move);
    if (move_is_promotion(move) || move_is_en_passant(move) || board.squares[to] != EMPTY) return;
    if (killer_moves[height][0] != move) {
        killer_moves[height][1] = killer_moves[height][0];
        killer_moves[height][0] = static_cast<Move>(move);
    }
    const int mover = PIECE_TO_INDEX[board.squares[move_from_square(move)]];
    std::uint16_t& counter = history_table[mover][move_to(move)];
    counter = static_cast<std::uint16_t>(counter + depth * depth);
    if (counter >= HISTORY_LIMIT) {
        for (auto& row : history_table)
            for (std::uint16_t& c : row) c >>= 1;
    }
}
