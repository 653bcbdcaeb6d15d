// Check evasions: the legal replies to a check, built from the check
// information (king steps, captures of the checker, interpositions), with a
// mode that only answers whether any reply exists.
#include "movegen/evasions.h"

#include "attack/attack_info.h"
#include "attack/attack_tables.h"
#include "board/board.h"
#include "movegen/generate.h"
#include "movegen/move_list.h"

namespace {

constexpr int RANK_4 = 3;
constexpr int RANK_5 = 4;

// The piece on sq is all that stands between its own king and an enemy slider.
inline bool is_pinned(const Board& board, int sq) {
    const int us = board.side;
    return line_masks_attack(board, sq, board.piece_list[board.list_start[us]], us ^ 3);
}

// Taking the checking pawn en passant also empties its square, which is
// diagonally next to the king. In play nothing can stand behind it on that
// diagonal (it would have been checking already), but a FEN can set that up;
// such a capture would leave the king attacked, so it is not offered.
bool en_passant_exposes_king(const Board& board, int captured_sq) {
    const int king = board.piece_list[board.list_start[board.side]];
    return slider_along(board, captured_sq, DELTA_INC(captured_sq - king), board.side ^ 3);
}

bool gen_piece_moves_to(const Board& board, int target, MoveList& list, bool stop) {
    const std::uint8_t* run = board.piece_list + board.list_start[board.side] + 1;  // the king is handled apart
    for (int s; (s = *run) != 0; run++) {
        const int code = board.squares[s];
        if (code & PAWN_FLAGS) continue;
        const int delta = target - s;
        if ((DELTA_MASK(delta) & code) == 0) continue;
        if (code & SLIDER_FLAGS) {
            if (!line_is_clear(board, s, target, DELTA_INC(delta))) continue;
        }
        if (is_pinned(board, s)) continue;
        if (stop) return true;
        move_list_add(list, make_move_code(s, target));
    }
    return false;
}

bool gen_pawn_captures_of(const Board& board, MoveList& list, int target, bool stop) {
    const bool white = board.side == WHITE;
    const int pawn = white ? WHITE_PAWN : BLACK_PAWN;
    const int first = white ? -17 : 15;  // the pawn on the a-file side first
    const int second = white ? -15 : 17;
    for (const int step : {first, second}) {
        const int from = target + step;
        if (board.squares[from] == pawn && !is_pinned(board, from)) {
            if (stop) return true;
            add_pawn_move(list, from, target);
        }
    }
    const int e = board.ep_square;
    if (e != 0 && target == (e ^ 16)) {
        for (const int step : {first, second}) {
            const int from = e + step;
            if (board.squares[from] == pawn && !is_pinned(board, from) && !en_passant_exposes_king(board, target)) {
                if (stop) return true;
                move_list_add(list, make_move_code(from, e) | MOVE_EN_PASSANT);
            }
        }
    }
    return false;
}

bool gen_pawn_pushes_to(const Board& board, MoveList& list, int target, bool stop) {
    const bool white = board.side == WHITE;
    const int pawn = white ? WHITE_PAWN : BLACK_PAWN;
    const int back = white ? -16 : 16;
    const int one = target + back;
    if (board.squares[one] == pawn) {
        if (is_pinned(board, one)) return false;
        if (stop) return true;
        add_pawn_move(list, one, target);
        return false;
    }
    if (board.squares[one] != EMPTY) return false;
    const int two = one + back;
    if (rank_of(target) == (white ? RANK_4 : RANK_5) && board.squares[two] == pawn && !is_pinned(board, two)) {
        if (stop) return true;
        move_list_add(list, make_move_code(two, target) | MOVE_DOUBLE_STEP);
    }
    return false;
}

}  // namespace

bool gen_check_evasions(const Board& board, MoveList& list, const AttackInfo& info, bool stop) {
    list.count = 0;
    const int k = info.king_square;
    const int them = board.side ^ 3;

    // 1. King steps. A step straight away from a checking slider stays on its
    // line, where the king on its origin would hide the attack from the test.
    for (int i = 0; KING_DELTAS[i] != 0; i++) {
        const int step = KING_DELTAS[i];
        bool along_check = false;
        for (int c = 0; c < info.checker_count; c++) along_check |= step == -info.checker_dirs[c];
        if (along_check) continue;
        const int t = k + step;
        const int cell = board.squares[t];
        if (cell != EMPTY && (cell & them) == 0) continue;
        if (square_is_attacked(board, them, t)) continue;
        if (stop) return true;
        move_list_add(list, make_move_code(k, t));
    }
    // 2. Only the king answers a double check.
    if (info.checker_count >= 2) return false;

    // 3. Captures of the checker.
    const int checker = info.checker_squares[0];
    if (gen_piece_moves_to(board, checker, list, stop) && stop) return true;
    if (gen_pawn_captures_of(board, list, checker, stop) && stop) return true;

    // 4. Interpositions, square by square from the king outwards.
    const int d = info.checker_dirs[0];
    if (d == 0) return false;
    for (int t = k + d; t != checker; t += d) {
        if (gen_piece_moves_to(board, t, list, stop) && stop) return true;
        if (gen_pawn_pushes_to(board, list, t, stop) && stop) return true;
    }
    return false;
}
