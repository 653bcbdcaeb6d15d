// The evaluation: material and phase, piece-square sums, pawn structure,
// own pawns in front of sliders and rooks shut in by their king, blended by
// phase. One template serves the search (no record) and the term breakdown.
#include "eval/evaluate.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "base/score.h"
#include "board/board.h"

namespace {

constexpr int PHASE_MAX = 256;

constexpr int BISHOP_BLOCKED_OPENING = 10;
constexpr int BISHOP_BLOCKED_ENDGAME = 20;
constexpr int ROOK_BLOCKED_OPENING = 10;
constexpr int ROOK_BLOCKED_ENDGAME = 20;
constexpr int QUEEN_BLOCKED_OPENING = 5;
constexpr int QUEEN_BLOCKED_ENDGAME = 10;
constexpr int SHUT_ROOK_OPENING = 50;

// The cells of one forward line from a square up to the edge, as a set of
// Square64 bits. Lines by side (white, black) and by column step (-1, 0, +1):
// the diagonals and the file ahead of a piece, seen from its own side.
using SquareSet = std::uint64_t;
constexpr int FORWARD_LINES = 3;
constexpr int LEFT_DIAGONAL = 0;
constexpr int AHEAD = 1;
constexpr int RIGHT_DIAGONAL = 2;

constexpr std::array<std::array<std::array<SquareSet, FORWARD_LINES>, 64>, 2> FORWARD_LINE_SETS = [] {
    std::array<std::array<std::array<SquareSet, FORWARD_LINES>, 64>, 2> t{};
    for (int side = 0; side < 2; side++) {
        const int rank_step = side == 0 ? 1 : -1;
        for (int s = 0; s < 64; s++) {
            for (int line = 0; line < FORWARD_LINES; line++) {
                SquareSet set = 0;
                for (int f = (s & 7) + line - 1, r = (s >> 3) + rank_step; f >= 0 && f < 8 && r >= 0 && r < 8;
                     f += line - 1, r += rank_step)
                    set |= SquareSet{1} << (8 * r + f);
                t[side][s][line] = set;
            }
        }
    }
    return t;
}();
static_assert(FORWARD_LINE_SETS[0][0][AHEAD] == 0x0101010101010100ULL);           // a1: the a-file above it
static_assert(FORWARD_LINE_SETS[1][63][LEFT_DIAGONAL] == 0x0040201008040201ULL);  // h8: down to a1
static_assert(FORWARD_LINE_SETS[0][7][RIGHT_DIAGONAL] == 0);                      // h1: off the board

// Penalty (positive) of one colour's sliders with an own pawn anywhere on a
// forward line up to the edge; other pieces of either colour do not shield it.
template <int COLOUR>
[[gnu::always_inline]] inline void blocked_sliders(const Board& board, SquareSet pawns, int& opening, int& endgame) {
    constexpr bool white = COLOUR == WHITE;
    constexpr int bishop = white ? WHITE_BISHOP : BLACK_BISHOP;
    constexpr int rook = white ? WHITE_ROOK : BLACK_ROOK;
    const auto& lines = FORWARD_LINE_SETS[white ? 0 : 1];
    int bishop_lines = 0, rook_lines = 0, queen_lines = 0;
    if (pawns != 0) {
        for (SquareSet sliders = board.slider_squares[COLOUR]; sliders != 0; sliders &= sliders - 1) {
            const int s = __builtin_ctzll(sliders);
            const int code = board.squares[SQUARE_FROM_64[s]];
            const auto& from = lines[s];
            const int diagonals = ((from[LEFT_DIAGONAL] & pawns) != 0) + ((from[RIGHT_DIAGONAL] & pawns) != 0);
            const int ahead = (from[AHEAD] & pawns) != 0;
            if (code == bishop)
                bishop_lines += diagonals;
            else if (code == rook)
                rook_lines += ahead;
            else
                queen_lines += diagonals + ahead;  // the queen: both slider bits
        }
    }
    opening =
        bishop_lines * BISHOP_BLOCKED_OPENING + rook_lines * ROOK_BLOCKED_OPENING + queen_lines * QUEEN_BLOCKED_OPENING;
    endgame =
        bishop_lines * BISHOP_BLOCKED_ENDGAME + rook_lines * ROOK_BLOCKED_ENDGAME + queen_lines * QUEEN_BLOCKED_ENDGAME;
}

// A king on f or g of its first rank with a rook beside it on g or h; the
// queen side is not looked at.
bool rook_shut_in(const Board& board, int king, int rook, int king_f, int king_g, int rook_h) {
    const int rook_g = king_g;
    return (board.squares[king_f] == king || board.squares[king_g] == king) &&
           (board.squares[rook_g] == rook || board.squares[rook_h] == rook);
}

template <bool TRACE>
int evaluate(const Board& board, EvalCache& cache, EvalBreakdown* terms) {
    // Material and phase, then the running piece-square sums.
    MaterialEntry material;
    material_probe(cache.material, board, material);
    const int phase = material.phase;
    int opening = material.opening + board.opening_sum;
    int endgame = material.endgame + board.endgame_sum;

    // Pawn structure.
    int pawn_opening, pawn_endgame;
    const PawnSquares& pawns = pawn_probe_squares(cache.pawns, board, pawn_opening, pawn_endgame);
    opening += pawn_opening;
    endgame += pawn_endgame;

    // Own pawns in front of the sliders.
    int white_slider_opening, white_slider_endgame, black_slider_opening, black_slider_endgame;
    blocked_sliders<WHITE>(board, pawns[WHITE], white_slider_opening, white_slider_endgame);
    blocked_sliders<BLACK>(board, pawns[BLACK], black_slider_opening, black_slider_endgame);
    opening += black_slider_opening - white_slider_opening;
    endgame += black_slider_endgame - white_slider_endgame;

    // Rook shut in by the uncastled king: opening only.
    const int white_shut = rook_shut_in(board, WHITE_KING, WHITE_ROOK, SQ_F1, SQ_G1, SQ_H1) ? SHUT_ROOK_OPENING : 0;
    const int black_shut = rook_shut_in(board, BLACK_KING, BLACK_ROOK, SQ_F8, SQ_G8, SQ_H8) ? SHUT_ROOK_OPENING : 0;
    opening += black_shut - white_shut;

    // Blend by phase (truncating toward zero), turn to the side to move, clamp off the
    // mate range.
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

void eval_cache_clear(EvalCache& cache) { std::memset(static_cast<void*>(&cache), 0, sizeof cache); }

int evaluate_position(const Board& board, EvalCache& cache) { return evaluate<false>(board, cache, nullptr); }

int evaluate_breakdown(const Board& board, EvalCache& cache, EvalBreakdown& terms) {
    return evaluate<true>(board, cache, &terms);
}
