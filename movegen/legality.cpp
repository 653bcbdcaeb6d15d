// Legality of pseudo-legal moves (the fast test from the pin lines, and the
// make-and-test filter of the root), and whether a move gives check.
#include "movegen/legality.h"

#include "attack/attack_info.h"
#include "attack/attack_tables.h"
#include "board/board.h"
#include "board/make_move.h"
#include "movegen/move_list.h"

namespace {

inline bool is_pinner_dir(const AttackInfo& info, int d) {
    for (int i = 0; i < info.pinner_count; i++) {
        if (info.pinner_dirs[i] == d) return true;
    }
    return false;
}

// The first piece met from the king along d is an enemy slider of that line.
inline bool ray_attacks_king(const Board& board, int king, int d) {
    return slider_along(board, king, d, board.side ^ 3);
}

}  // namespace

bool pseudo_move_legal(Board& board, int move, const AttackInfo& info) {
    const int from = move_from_square(move);
    const int to = move_to_square(move);
    const int piece = board.squares[from];
    // A Chess960 castling, whose target is the own rook, was tested whole when
    // it was generated.
    if (piece & KING_FLAG)
        return (move_is_castle(move) && board.chess960) || !square_is_attacked(board, board.side ^ 3, to);

    const int king = info.king_square;
    const int d = DELTA_INC(from - king);
    const bool en_passant = move_is_en_passant(move);
    // An en passant capture also empties the captured pawn's square. In play
    // that square is never the only mask of a line to the king, but a FEN can
    // make it one, so its line is examined too.
    const int captured = en_passant ? (to ^ 16) : 0;
    const int d_captured = en_passant ? DELTA_INC(captured - king) : 0;
    const bool check_origin = d != 0 && is_pinner_dir(info, d);
    const bool check_captured = d_captured != 0 && d_captured != d && is_pinner_dir(info, d_captured);
    if (!check_origin && !check_captured) return true;

    // Play the move on the cells themselves, look along the line(s), restore.
    const int old_to = board.squares[to];
    const int old_captured = en_passant ? board.squares[captured] : 0;
    board.squares[to] = static_cast<std::uint8_t>(piece);
    board.squares[from] = EMPTY;
    if (en_passant) board.squares[captured] = EMPTY;
    const bool illegal = (check_origin && ray_attacks_king(board, king, d)) ||
                         (check_captured && ray_attacks_king(board, king, d_captured));
    if (en_passant) board.squares[captured] = static_cast<std::uint8_t>(old_captured);
    board.squares[from] = static_cast<std::uint8_t>(piece);
    board.squares[to] = static_cast<std::uint8_t>(old_to);
    return !illegal;
}

void filter_legal(MoveList& list, Board& board, const AttackInfo& info) {
    int kept = 0;
    for (int i = 0; i < list.count; i++) {
        if (pseudo_move_legal(board, list.moves[i], info)) {
            list.moves[kept] = list.moves[i];
            list.scores[kept] = list.scores[i];
            kept++;
        }
    }
    list.count = static_cast<std::uint16_t>(kept);
}

void filter_legal_by_making(MoveList& list, Board& board) {
    int kept = 0;
    for (int i = 0; i < list.count; i++) {
        const int move = list.moves[i];
        UndoRecord undo;
        make_move(board, undo, move);
        const int mover = board.side ^ 3;
        const bool legal = !square_is_attacked(board, board.side, board.piece_list[board.list_start[mover]]);
        unmake_move(board, move, undo);
        if (legal) {
            list.moves[kept] = list.moves[i];
            list.scores[kept] = list.scores[i];
            kept++;
        }
    }
    list.count = static_cast<std::uint16_t>(kept);
}

bool gives_check(Board& board, int move) {
    constexpr int SPECIAL_MOVE_BITS = 0xC000;
    if (move & SPECIAL_MOVE_BITS) {
        UndoRecord undo;
        make_move(board, undo, move);
        const int enemy = board.side;
        const bool check = square_is_attacked(board, enemy ^ 3, board.piece_list[board.list_start[enemy]]);
        unmake_move(board, move, undo);
        return check;
    }
    const int from = move_from_square(move);
    const int to = move_to_square(move);
    const int piece = board.squares[from];
    const int us = board.side;
    const int k = board.piece_list[board.list_start[us ^ 3]];

    // 1. Direct check, read on the board before the move.
    if (DELTA_MASK(k - to) & piece) {
        if ((piece & SLIDER_FLAGS) == 0) return true;
        if (line_is_clear(board, to, k, DELTA_INC(k - to))) return true;
    }
    // 2. Discovered check: the piece leaves the ray from the king through it.
    if (line_masks_attack(board, from, k, us) && DELTA_INC(k - to) != DELTA_INC(k - from)) return true;
    return false;
}
