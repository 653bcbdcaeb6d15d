// Static exchange evaluation: the material result of a capture sequence on one
// square, least valuable attacker first, found without touching the board.
// Pieces that have "captured" stay where they are; only the lists change.
#include "attack/see.h"

#include "attack/attack_tables.h"
#include "board/board.h"

namespace {

constexpr int KING_EXCHANGE_VALUE = 10000;
constexpr int PAWN_EXCHANGE_VALUE = 100;
constexpr int QUEEN_EXCHANGE_VALUE = 900;

int exchange_value(int code) { return EXCHANGE_VALUE[PIECE_TO_INDEX[code]]; }

void list_append(AttackerList& list, int sq) { list.squares[list.count++] = static_cast<std::uint8_t>(sq); }

void list_remove_at(AttackerList& list, int i) { list.squares[i] = list.squares[--list.count]; }

// The slider that stands behind sq on the line from `to` through sq and joins
// the exchange once sq has moved, or 0. EDGE has no slider bit, so the border
// ends the search here.
int xray_behind(const Board& board, int to, int sq) {
    const int inc = DELTA_INC(to - sq);
    if (inc == 0) return 0;
    const int c = first_occupied(board, sq, -inc);
    return (DELTA_SLIDERS(inc) & board.squares[c]) != 0 ? c : 0;
}

}  // namespace

// Kings and pawns can only attack from the few cells around `to`; knights
// and sliders come from the board's square sets. The list keeps run order, which
// decides the ties between attackers of one kind.
void collect_attackers(const Board& board, int colour, int to, AttackerList& list) {
    const std::uint8_t* cells = board.squares;
    int count = 0;
    const int king = board.piece_list[board.list_start[colour]];
    if (board.squares[king] == (KING_FLAG | colour) && (DELTA_MASK(to - king) & KING_FLAG))
        list.squares[count++] = static_cast<std::uint8_t>(king);
    const int pawn = PAWN_OF_COLOUR[colour];
    const int behind = colour == WHITE ? -16 : 16;  // a pawn attacks from one row behind the cell
    if (cells[to + behind - 1] == pawn) list.squares[count++] = static_cast<std::uint8_t>(to + behind - 1);
    if (cells[to + behind + 1] == pawn) list.squares[count++] = static_cast<std::uint8_t>(to + behind + 1);
    const int to64 = SQUARE_TO_64[to];
    std::uint64_t knights = board.knight_squares[colour] & KNIGHT_REACH[to64];
    for (; knights != 0; knights &= knights - 1) list.squares[count++] = SQUARE_FROM_64[__builtin_ctzll(knights)];
    // Only the sliders on a line through the square can reach it.
    std::uint64_t sliders = board.slider_squares[colour] & QUEEN_LINES[to64];
    for (; sliders != 0; sliders &= sliders - 1) {
        const int p = SQUARE_FROM_64[__builtin_ctzll(sliders)];
        if (!(DELTA_MASK(to - p) & cells[p])) continue;
        if (!line_is_clear(board, p, to, DELTA_INC(to - p))) continue;
        list.squares[count++] = static_cast<std::uint8_t>(p);
    }
    // Into run order: a handful of entries at most.
    for (int i = 1; i < count; i++) {
        const std::uint8_t sq = list.squares[i];
        const int index = board.list_index[sq];
        int j = i;
        for (; j > 0 && board.list_index[list.squares[j - 1]] > index; j--) list.squares[j] = list.squares[j - 1];
        list.squares[j] = sq;
    }
    list.count = static_cast<std::uint8_t>(count);
}

void add_xray(const Board& board, AttackerList lists[3], int to, int sq) {
    const int c = xray_behind(board, to, sq);
    if (c != 0) list_append(lists[board.squares[c] & 3], c);
}

int pop_least_valuable(const Board& board, AttackerList& list) {
    if (list.count == 0) return 0;
    int best = 0;
    int best_kind = PIECE_TO_INDEX[board.squares[list.squares[0]]] >> 1;
    for (int i = 1; i < list.count; i++) {
        const int kind = PIECE_TO_INDEX[board.squares[list.squares[i]]] >> 1;
        if (kind < best_kind) {
            best = i;
            best_kind = kind;
        }
    }
    const int sq = list.squares[best];
    list_remove_at(list, best);
    return sq;
}

// What colour gains by going on capturing on `to`, where a piece worth
// `value` now stands; 0 when it is better to stop.
int exchange_swap(AttackerList lists[3], const Board& board, int colour, int to, int value) {
    const int a = pop_least_valuable(board, lists[colour]);
    if (a == 0) return 0;
    add_xray(board, lists, to, a);
    // The last capture took a king: it was illegal, so the exchange ends here.
    if (value == KING_EXCHANGE_VALUE) return KING_EXCHANGE_VALUE;
    int av = exchange_value(board.squares[a]);
    if (av == PAWN_EXCHANGE_VALUE && PROMOTION_SQUARE[to]) {
        av = QUEEN_EXCHANGE_VALUE;
        value += QUEEN_EXCHANGE_VALUE - PAWN_EXCHANGE_VALUE;
    }
    const int r = exchange_swap(lists, board, colour ^ 3, to, av);
    return value - r > 0 ? value - r : 0;
}

int static_exchange(const Board& board, int move) {
    const int s = board.side;
    const int them = s ^ 3;
    const int from = move_from_square(move);
    const int to = move_to_square(move);
    const bool en_passant = move_is_en_passant(move);
    const int mover = move_is_promotion(move) ? promotion_piece(move, board) : board.squares[from];
    const int av = exchange_value(mover);
    int gain = board.squares[to] != EMPTY ? exchange_value(board.squares[to]) : 0;
    if (move_is_promotion(move)) gain += av - PAWN_EXCHANGE_VALUE;
    if (en_passant) gain += PAWN_EXCHANGE_VALUE;

    AttackerList lists[3];
    lists[0].count = 0;
    collect_attackers(board, them, to, lists[them]);
    // Without a reply the exchange ends after the first capture, and the own
    // attackers need not be collected.
    if (lists[them].count == 0) {
        const int behind_from = xray_behind(board, to, from);
        const int behind_captured = en_passant ? xray_behind(board, to, to ^ 16) : 0;
        if ((board.squares[behind_from] & them) == 0 && (board.squares[behind_captured] & them) == 0) return gain;
    }
    collect_attackers(board, s, to, lists[s]);

    // A pawn push or a castling king is not in the list.
    AttackerList& own = lists[s];
    for (int i = 0; i < own.count; i++) {
        if (own.squares[i] == from) {
            list_remove_at(own, i);
            break;
        }
    }
    add_xray(board, lists, to, from);
    if (en_passant) add_xray(board, lists, to, to ^ 16);
    // The first capture is forced, so this difference is not clipped.
    return gain - exchange_swap(lists, board, them, to, av);
}

bool exchange_at_least(const Board& board, int move, int threshold) {
    const int to = move_to_square(move);
    const int mover = move_is_promotion(move) ? promotion_piece(move, board) : board.squares[move_from_square(move)];
    const int av = exchange_value(mover);
    int gain = board.squares[to] != EMPTY ? exchange_value(board.squares[to]) : 0;
    if (move_is_promotion(move)) gain += av - PAWN_EXCHANGE_VALUE;
    if (move_is_en_passant(move)) gain += PAWN_EXCHANGE_VALUE;
    if (gain < threshold) return false;
    // A pawn that recaptures on the last row takes more than the mover.
    if (!PROMOTION_SQUARE[to] && gain - av >= threshold) return true;
    return static_exchange(board, move) >= threshold;
}
