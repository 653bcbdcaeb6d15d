// Draw and material predicates: fifty moves, dead material, repetitions, and
// the two piece-count tests that steer the null move.
#include "board/draw.h"

#include "board/board.h"

namespace {

// The nearest earlier position with the same side to move and a chance of
// being identical lies four plies back.
constexpr int NEAREST_REPETITION = 4;

}  // namespace

bool insufficient_material(const Board& board) {
    const std::uint8_t* n = board.piece_count;
    if (n[INDEX_BLACK_PAWN] | n[INDEX_WHITE_PAWN] | n[INDEX_BLACK_ROOK] | n[INDEX_WHITE_ROOK] | n[INDEX_BLACK_QUEEN] |
        n[INDEX_WHITE_QUEEN])
        return false;
    const int minors = n[INDEX_BLACK_KNIGHT] + n[INDEX_WHITE_KNIGHT] + n[INDEX_BLACK_BISHOP] + n[INDEX_WHITE_BISHOP];
    if (minors <= 1) return true;
    if (n[INDEX_WHITE_BISHOP] == 1 && n[INDEX_BLACK_BISHOP] == 1 && n[INDEX_WHITE_KNIGHT] == 0 &&
        n[INDEX_BLACK_KNIGHT] == 0) {
        // With nothing but the kings besides, each bishop follows its king in the run.
        const int white_bishop = board.piece_list[board.list_start[WHITE] + 1];
        const int black_bishop = board.piece_list[board.list_start[BLACK] + 1];
        return square_colour_differs(white_bishop, black_bishop) == 0;
    }
    return false;
}

bool is_draw(const Board& board) {
    if (board.fifty_count > FIFTY_MOVE_PLIES) return true;
    if (insufficient_material(board)) return true;
    if (board.fifty_count < NEAREST_REPETITION) return false;
    // Only the reversible plies since the last capture, pawn move, null move or
    // set-up are scanned; a single earlier occurrence counts.
    for (int i = NEAREST_REPETITION; i <= board.fifty_count; i += 2) {
        if (board.key_history[board.history_size - i] == board.key) return true;
    }
    return false;
}

int earlier_occurrences(const Board& board) {
    int count = 0;
    for (int i = NEAREST_REPETITION; i <= board.fifty_count && i <= board.history_size; i += 2) {
        if (board.key_history[board.history_size - i] == board.key) count++;
    }
    return count;
}

bool side_has_pieces(const Board& board) { return colour_has_pieces(board, board.side); }

bool colour_has_pieces(const Board& board, int colour) {
    const std::uint8_t* n = board.piece_count;
    if (colour == WHITE)
        return (n[INDEX_WHITE_QUEEN] | n[INDEX_WHITE_ROOK] | n[INDEX_WHITE_BISHOP] | n[INDEX_WHITE_KNIGHT]) != 0;
    return (n[INDEX_BLACK_QUEEN] | n[INDEX_BLACK_ROOK] | n[INDEX_BLACK_BISHOP] | n[INDEX_BLACK_KNIGHT]) != 0;
}

bool either_side_weak(const Board& board) {
    const std::uint8_t* n = board.piece_count;
    const bool white_weak =
        n[INDEX_WHITE_QUEEN] == 0 && n[INDEX_WHITE_ROOK] == 0 && n[INDEX_WHITE_KNIGHT] + n[INDEX_WHITE_BISHOP] <= 1;
    const bool black_weak =
        n[INDEX_BLACK_QUEEN] == 0 && n[INDEX_BLACK_ROOK] == 0 && n[INDEX_BLACK_KNIGHT] + n[INDEX_BLACK_BISHOP] <= 1;
    return white_weak || black_weak;
}
