// The evaluation: material and phase, piece-square sums, pawn structure,
// own pawns in front of sliders and rooks shut in by their king, blended by
// phase. One template serves the search (no record) and the term breakdown.
#include "eval/evaluate.h"

#include "board/board.h"
#include "eval/material.h"
#include "eval/pawn.h"
#include "search/score.h"

namespace {

constexpr int PHASE_MAX = 256;

constexpr int BISHOP_BLOCKED_OPENING = 10;
constexpr int BISHOP_BLOCKED_ENDGAME = 20;
constexpr int ROOK_BLOCKED_OPENING = 10;
constexpr int ROOK_BLOCKED_ENDGAME = 20;
constexpr int QUEEN_BLOCKED_OPENING = 5;
constexpr int QUEEN_BLOCKED_ENDGAME = 10;
constexpr int SHUT_ROOK_OPENING = 50;

// Forward lines seen from each side: diagonals, file, and the queen's three.
constexpr int WHITE_BISHOP_STEPS[] = {15, 17};
constexpr int BLACK_BISHOP_STEPS[] = {-17, -15};
constexpr int WHITE_ROOK_STEPS[] = {16};
constexpr int BLACK_ROOK_STEPS[] = {-16};
constexpr int WHITE_QUEEN_STEPS[] = {15, 16, 17};
constexpr int BLACK_QUEEN_STEPS[] = {-17, -16, -15};

// Number of the given lines from sq that hold an own pawn anywhere up to the
// edge; other pieces of either colour do not stop the walk.
template <int N>
int lines_with_pawn(const Board& board, int sq, const int (&steps)[N], int pawn) {
    int hits = 0;
    for (int step : steps) {
        for (int c = sq + step; board.squares[c] != EDGE; c += step) {
            if (board.squares[c] == pawn) {
                hits++;
                break;
            }
        }
    }
    return hits;
}

// Penalty (positive) of one colour's sliders with own pawns in front of them.
template <int COLOUR>
void blocked_sliders(const Board& board, int& opening, int& endgame) {
    constexpr bool white = COLOUR == WHITE;
    constexpr int pawn = white ? WHITE_PAWN : BLACK_PAWN;
    opening = 0;
    endgame = 0;
    for (int i = board.list_start[COLOUR]; i < board.list_end[COLOUR]; i++) {
        const int sq = board.piece_list[i];
        const int code = board.squares[sq];
        if (!(code & SLIDER_FLAGS)) continue;
        if (code == (white ? WHITE_BISHOP : BLACK_BISHOP)) {
            const int n = lines_with_pawn(board, sq, white ? WHITE_BISHOP_STEPS : BLACK_BISHOP_STEPS, pawn);
            opening += n * BISHOP_BLOCKED_OPENING;
            endgame += n * BISHOP_BLOCKED_ENDGAME;
        } else if (code == (white ? WHITE_ROOK : BLACK_ROOK)) {
            const int n = lines_with_pawn(board, sq, white ? WHITE_ROOK_STEPS : BLACK_ROOK_STEPS, pawn);
            opening += n * ROOK_BLOCKED_OPENING;
            endgame += n * ROOK_BLOCKED_ENDGAME;
        } else {  // the queen: both slider bits
            const int n = lines_with_pawn(board, sq, white ? WHITE_QUEEN_STEPS : BLACK_QUEEN_STEPS, pawn);
            opening += n * QUEEN_BLOCKED_OPENING;
            endgame += n * QUEEN_BLOCKED_ENDGAME;
        }
    }
}

// A king on f or g of its first rank with a rook beside it on g or h; the
// queen side is not looked at.
bool rook_shut_in(const Board& board, int king, int rook, int king_f, int king_g, int rook_h) {
    const int rook_g = king_g;
    return (board.squares[king_f] == king || board.squares[king_g] == king) &&
           (board.squares[rook_g] == rook || board.squares[rook_h] == rook);
}

template <bool TRACE>
int evaluate(const Board& board, EvalBreakdown* terms) {
    // 1-2. Material and phase, then the running piece-square sums.
    MaterialEntry material;
    material_probe(board, material);
    const int phase = material.phase;
    int opening = material.opening + board.opening_sum;
    int endgame = material.endgame + board.endgame_sum;

    // 3. Pawn structure.
    int pawn_opening, pawn_endgame;
    pawn_probe(board, pawn_opening, pawn_endgame);
    opening += pawn_opening;
    endgame += pawn_endgame;

    // 4-5. Own pawns in front of the sliders.
    int white_slider_opening, white_slider_endgame, black_slider_opening, black_slider_endgame;
    blocked_sliders<WHITE>(board, white_slider_opening, white_slider_endgame);
    blocked_sliders<BLACK>(board, black_slider_opening, black_slider_endgame);
    opening += black_slider_opening - white_slider_opening;
    endgame += black_slider_endgame - white_slider_endgame;

    // 6. Rook shut in by the uncastled king: opening only.
    const int white_shut = rook_shut_in(board, WHITE_KING, WHITE_ROOK, SQ_F1, SQ_G1, SQ_H1) ? SHUT_ROOK_OPENING : 0;
    const int black_shut = rook_shut_in(board, BLACK_KING, BLACK_ROOK, SQ_F8, SQ_G8, SQ_H8) ? SHUT_ROOK_OPENING : 0;
    opening += black_shut - white_shut;

    // 7-9. Blend (truncating toward zero), side to move, clamp off the mate range.
    const int blended = ((PHASE_MAX - phase) * opening + phase * endgame) / PHASE_MAX;
    int value = board.side == BLACK ? -blended : blended;
    if (value > SCORE_MATE_LIMIT) value = SCORE_MATE_LIMIT;
    if (value < -SCORE_MATE_LIMIT) value = -SCORE_MATE_LIMIT;

    if constexpr (TRACE) {
        terms->phase = phase;
        terms->material_opening = material.opening;
        terms->material_endgame = material.endgame;
        terms->pst_opening = board.opening_sum;
        terms->pst_endgame = board.endgame_sum;
        terms->pawn_opening = pawn_opening;
        terms->pawn_endgame = pawn_endgame;
        terms->slider_opening[0] = terms->slider_endgame[0] = terms->shut_rook_opening[0] = 0;
        terms->slider_opening[WHITE] = -white_slider_opening;
        terms->slider_endgame[WHITE] = -white_slider_endgame;
        terms->slider_opening[BLACK] = black_slider_opening;
        terms->slider_endgame[BLACK] = black_slider_endgame;
        terms->shut_rook_opening[WHITE] = -white_shut;
        terms->shut_rook_opening[BLACK] = black_shut;
        terms->opening = opening;
        terms->endgame = endgame;
        terms->blended = blended;
        terms->value = value;
    }
    return value;
}

}  // namespace

int evaluate_position(const Board& board) { return evaluate<false>(board, nullptr); }

int evaluate_breakdown(const Board& board, EvalBreakdown& terms) { return evaluate<true>(board, &terms); }
