// Quiet moves that give check, found from the enemy king's square: direct
// checks by piece kind, discovered checks of pieces that mask an own slider,
// and the castlings that check.
#include "movegen/quiet_checks.h"

#include "attack/attack_tables.h"
#include "board/board.h"
#include "board/make_move.h"
#include "movegen/castling.h"
#include "movegen/move_list.h"

namespace {

constexpr int RANK_2 = 1;
constexpr int RANK_7 = 6;

// Destination t is off the ray from the king k through s.
inline bool leaves_ray(int t, int s, int k) { return DELTA_INC(t - k) != DELTA_INC(s - k); }

// A piece of these kind bits on t attacks k, with the cells between empty.
inline bool attacks_from(const Board& board, int piece, int t, int k) {
    if ((DELTA_MASK(k - t) & piece) == 0) return false;
    return (piece & SLIDER_FLAGS) == 0 || line_is_clear(board, t, k, DELTA_INC(k - t));
}

template <std::size_t N>
void discovered_steps(const Board& board, MoveList& list, int s, int k, const std::array<std::int8_t, N>& steps,
                      bool need_leave) {
    for (std::size_t i = 0; i + 1 < N; i++) {
        const int t = s + steps[i];
        if (board.squares[t] == EMPTY && (!need_leave || leaves_ray(t, s, k)))
            move_list_add(list, make_move_code(s, t));
    }
}

// A masking bishop or rook stands on a line of the other kind (on a line of
// its own kind, with the cells up to the king empty, it would already be giving
// check), so every one of its moves leaves the ray.
template <std::size_t N>
void discovered_slides(const Board& board, MoveList& list, int s, const std::array<std::int8_t, N>& dirs) {
    for (std::size_t i = 0; i + 1 < N; i++) {
        const int d = dirs[i];
        for (int t = s + d; board.squares[t] == EMPTY; t += d) move_list_add(list, make_move_code(s, t));
    }
}

template <std::size_t N>
void direct_slides(const Board& board, MoveList& list, int s, int k, int piece,
                   const std::array<std::int8_t, N>& dirs) {
    for (std::size_t i = 0; i + 1 < N; i++) {
        const int d = dirs[i];
        for (int t = s + d; board.squares[t] == EMPTY; t += d) {
            if (attacks_from(board, piece, t, k)) move_list_add(list, make_move_code(s, t));
        }
    }
}

void discovered_checks(const Board& board, MoveList& list, int s, int k) {
    switch (board.squares[s] & KIND_MASK) {
        case WHITE_PAWN_FLAG:
            if (rank_of(s) == RANK_7) break;
            if (board.squares[s + 16] == EMPTY && leaves_ray(s + 16, s, k)) {
                move_list_add(list, make_move_code(s, s + 16));
                if (rank_of(s) == RANK_2 && board.squares[s + 32] == EMPTY)
                    move_list_add(list, make_move_code(s, s + 32) | MOVE_DOUBLE_STEP);
            }
            break;
        case BLACK_PAWN_FLAG:
            if (rank_of(s) == RANK_2) break;
            if (board.squares[s - 16] == EMPTY && leaves_ray(s - 16, s, k)) {
                move_list_add(list, make_move_code(s, s - 16));
                if (rank_of(s) == RANK_7 && board.squares[s - 32] == EMPTY)
                    move_list_add(list, make_move_code(s, s - 32) | MOVE_DOUBLE_STEP);
            }
            break;
        case KNIGHT_FLAG:
            discovered_steps(board, list, s, k, KNIGHT_DELTAS, false);
            break;
        case BISHOP_FLAG:
            discovered_slides(board, list, s, BISHOP_DIRECTIONS);
            break;
        case ROOK_FLAG:
            discovered_slides(board, list, s, ROOK_DIRECTIONS);
            break;
        case KING_FLAG:
            discovered_steps(board, list, s, k, KING_DELTAS, true);
            break;
        default:
            break;  // a queen there would already be giving check
    }
}

void direct_checks(const Board& board, MoveList& list, int s, int k) {
    const int piece = board.squares[s];
    switch (piece & KIND_MASK) {
        case WHITE_PAWN_FLAG:
            if (board.squares[s + 16] != EMPTY) break;
            if (DELTA_MASK(k - (s + 16)) & WHITE_PAWN_FLAG) move_list_add(list, make_move_code(s, s + 16));
            if (rank_of(s) == RANK_2 && board.squares[s + 32] == EMPTY && (DELTA_MASK(k - (s + 32)) & WHITE_PAWN_FLAG))
                move_list_add(list, make_move_code(s, s + 32) | MOVE_DOUBLE_STEP);
            break;
        case BLACK_PAWN_FLAG:
            if (board.squares[s - 16] != EMPTY) break;
            if (DELTA_MASK(k - (s - 16)) & BLACK_PAWN_FLAG) move_list_add(list, make_move_code(s, s - 16));
            if (rank_of(s) == RANK_7 && board.squares[s - 32] == EMPTY && (DELTA_MASK(k - (s - 32)) & BLACK_PAWN_FLAG))
                move_list_add(list, make_move_code(s, s - 32) | MOVE_DOUBLE_STEP);
            break;
        case KNIGHT_FLAG:
            for (int i = 0; KNIGHT_DELTAS[i] != 0; i++) {
                const int t = s + KNIGHT_DELTAS[i];
                if (board.squares[t] == EMPTY && (DELTA_MASK(k - t) & KNIGHT_FLAG))
                    move_list_add(list, make_move_code(s, t));
            }
            break;
        case BISHOP_FLAG:
            direct_slides(board, list, s, k, piece, BISHOP_DIRECTIONS);
            break;
        case ROOK_FLAG:
            direct_slides(board, list, s, k, piece, ROOK_DIRECTIONS);
            break;
        case BISHOP_FLAG | ROOK_FLAG:
            direct_slides(board, list, s, k, piece, QUEEN_DIRECTIONS);
            break;
        default:
            break;  // a king never gives a direct check
    }
}

void gen_quiet_piece_checks(MoveList& list, const Board& board) {
    const int us = board.side;
    const int k = board.piece_list[board.list_start[us ^ 3]];
    const std::uint8_t* run = board.piece_list + board.list_start[us];
    for (int s; (s = *run) != 0; run++) {
        if (line_masks_attack(board, s, k, us)) {
            discovered_checks(board, list, s, k);
        } else {
            direct_checks(board, list, s, k);
        }
    }
}

void add_if_check(Board& board, MoveList& list, int move) {
    UndoRecord undo;
    make_move(board, undo, move);
    const int enemy = board.side;
    if (square_is_attacked(board, enemy ^ 3, board.piece_list[board.list_start[enemy]])) move_list_add(list, move);
    unmake_move(board, move, undo);
}

void gen_castling_checks(Board& board, MoveList& list) {
    for_each_castling(board, [&board, &list](int move) { add_if_check(board, list, move); });
}

}  // namespace

void gen_checking_quiets(MoveList& list, Board& board) {
    list.count = 0;
    gen_quiet_piece_checks(list, board);
    gen_castling_checks(board, list);
}
