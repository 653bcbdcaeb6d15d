// The piece-square table: opening and endgame value of each piece on each
// square, white values positive, black rows the negated mirror.
#include "eval/pst.h"

#include <array>

#include "board/types.h"

namespace {

// Builds the white rows first and derives the black ones from them. init_piece_square_tables fills
// one local array per piece kind with opening values from file, centre and rank formulas, then
// adds corrections for single squares. A last pass over the squares writes those arrays to PST
// through set, together with endgame values computed on the spot. The black rows are read back
// from PST, so they have to come after the white rows are final.
constexpr std::array<int, 8> FILE_WEIGHT = {0, 1, 2, 3, 3, 2, 1, 0};

// By Square64 from the first rank; symmetric in both directions.
constexpr std::array<int, 64> CENTRE_WEIGHT = {
    0, 1, 2, 3, 3, 2, 1, 0, 1, 4, 5, 6, 6, 5, 4, 1, 2, 5, 7, 8, 8, 7, 5, 2, 3, 6, 8, 9, 9, 8, 6, 3,
    3, 6, 8, 9, 9, 8, 6, 3, 2, 5, 7, 8, 8, 7, 5, 2, 1, 4, 5, 6, 6, 5, 4, 1, 0, 1, 2, 3, 3, 2, 1, 0,
};

// Both arguments count from 0, so rank 1 here is the second rank: sq64(FILE_E, 3) is 28, e4.
constexpr int sq64(int file, int rank) { return 8 * rank + file; }
constexpr int FILE_A = 0, FILE_B = 1, FILE_C = 2, FILE_D = 3, FILE_E = 4, FILE_F = 5, FILE_G = 6, FILE_H = 7;

constexpr int PAWN_FILE_FACTOR = 5;
constexpr int PAWN_WING_BONUS = 2;        // a2, b2, c2, f2, g2, h2
constexpr int PAWN_CENTRE_UNMOVED = -20;  // d2, e2
constexpr int PAWN_CENTRE_FOURTH = 20;    // d4, e4
constexpr int PAWN_CENTRE_FIFTH = 10;     // d5, e5

constexpr int KNIGHT_CENTRE_FACTOR = 3;
constexpr int KNIGHT_BACK_RANK = -15;
constexpr int KNIGHT_OUTPOST_CENTRE = 5;  // d5, e5
constexpr int KNIGHT_OUTPOST_WIDE = 3;    // c5, f5, d6, e6
constexpr int KNIGHT_CORNER = -50;        // a8, h8

constexpr int BISHOP_OPENING_BASE = 15;
constexpr int BISHOP_LONG_DIAGONAL = 4;
constexpr int BISHOP_BACK_RANK = -10;
constexpr int BISHOP_TRAPPED = -30;  // a7, h7
constexpr int BISHOP_ENDGAME_BASE = 20;
constexpr int BISHOP_ENDGAME_CENTRE_FACTOR = 2;

constexpr int ROOK_FILE_FACTOR = 3;
constexpr int ROOK_BACK_RANK = 1;
constexpr int ROOK_SEVENTH_RANK = 25;
constexpr int ROOK_ENDGAME = 25;

constexpr int QUEEN_OPENING_BASE = 100;
constexpr int QUEEN_BACK_RANK = -5;
constexpr int QUEEN_SEVENTH_RANK = 15;
constexpr int QUEEN_ENDGAME_BASE = 80;
constexpr int QUEEN_ENDGAME_CENTRE_FACTOR = 3;

constexpr int KING_ADVANCE_PENALTY = -25;  // per rank, from the third rank on
constexpr int KING_SHELTER = 50;           // a1, b1, g1, h1, a2, b2, g2, h2
constexpr int KING_HOME = 20;              // e1
constexpr int KING_ENDGAME_CENTRE_FACTOR = 10;

void set(int index, int s, int opening, int endgame) {
    PST[index][s].opening = static_cast<std::int16_t>(opening);
    PST[index][s].endgame = static_cast<std::int16_t>(endgame);
}

}  // namespace

void init_piece_square_tables() {
    // The arrays start uninitialised; the loop below must assign every square before the +=
    // corrections further down.
    int pawn[64], knight[64], bishop[64], rook[64], queen[64], king[64];
    for (int s = 0; s < 64; s++) {
        const int f = s & 7, r = s >> 3;
        pawn[s] = PAWN_FILE_FACTOR * FILE_WEIGHT[f];
        knight[s] = KNIGHT_CENTRE_FACTOR * CENTRE_WEIGHT[s] + (r == 0 ? KNIGHT_BACK_RANK : 0);
        // f == r picks the a1-h8 diagonal and f + r == 7 the h1-a8 one. The terms add up: a1 gets
        // 15 + 0 + 4 - 10 = 9.
        bishop[s] = BISHOP_OPENING_BASE + CENTRE_WEIGHT[s] + (f == r || f + r == 7 ? BISHOP_LONG_DIAGONAL : 0) +
                    (r == 0 ? BISHOP_BACK_RANK : 0);
        rook[s] = ROOK_FILE_FACTOR * FILE_WEIGHT[f] + (r == 0 ? ROOK_BACK_RANK : 0) + (r == 6 ? ROOK_SEVENTH_RANK : 0);
        queen[s] = QUEEN_OPENING_BASE + (r == 0 ? QUEEN_BACK_RANK : 0) + (r == 6 ? QUEEN_SEVENTH_RANK : 0);
        // The factor is the full rank index, not the steps past the second rank, so the third rank
        // (r = 2) already costs 50 and the eighth 175.
        king[s] = r >= 2 ? KING_ADVANCE_PENALTY * r : 0;
    }
    for (int f : {FILE_A, FILE_B, FILE_C, FILE_F, FILE_G, FILE_H}) pawn[sq64(f, 1)] += PAWN_WING_BONUS;
    for (int f : {FILE_D, FILE_E}) {
        // These add to the file term already stored: e2 becomes 15 - 20 = -5, e4 15 + 20 = 35 and
        // e5 15 + 10 = 25.
        pawn[sq64(f, 1)] += PAWN_CENTRE_UNMOVED;
        pawn[sq64(f, 3)] += PAWN_CENTRE_FOURTH;
        pawn[sq64(f, 4)] += PAWN_CENTRE_FIFTH;
        knight[sq64(f, 4)] += KNIGHT_OUTPOST_CENTRE;
        knight[sq64(f, 5)] += KNIGHT_OUTPOST_WIDE;
    }
    knight[sq64(FILE_C, 4)] += KNIGHT_OUTPOST_WIDE;
    knight[sq64(FILE_F, 4)] += KNIGHT_OUTPOST_WIDE;
    knight[sq64(FILE_A, 7)] += KNIGHT_CORNER;
    knight[sq64(FILE_H, 7)] += KNIGHT_CORNER;
    bishop[sq64(FILE_A, 6)] += BISHOP_TRAPPED;
    bishop[sq64(FILE_H, 6)] += BISHOP_TRAPPED;
    for (int r : {0, 1})
        for (int f : {FILE_A, FILE_B, FILE_G, FILE_H}) king[sq64(f, r)] += KING_SHELTER;
    king[sq64(FILE_E, 0)] += KING_HOME;

    for (int s = 0; s < 64; s++) {
        const int centre = CENTRE_WEIGHT[s];
        set(INDEX_WHITE_PAWN, s, pawn[s], 0);
        set(INDEX_WHITE_KNIGHT, s, knight[s], KNIGHT_CENTRE_FACTOR * centre);
        set(INDEX_WHITE_BISHOP, s, bishop[s], BISHOP_ENDGAME_BASE + BISHOP_ENDGAME_CENTRE_FACTOR * centre);
        set(INDEX_WHITE_ROOK, s, rook[s], ROOK_ENDGAME);
        set(INDEX_WHITE_QUEEN, s, queen[s], QUEEN_ENDGAME_BASE + QUEEN_ENDGAME_CENTRE_FACTOR * centre);
        set(INDEX_WHITE_KING, s, king[s], KING_ENDGAME_CENTRE_FACTOR * centre);
    }
    // s ^ 56 flips the rank and keeps the file, so g8 (62) reads g1 (6). The white knight there
    // has 3 * 1 - 15 = -12, which gives the black knight on g8 +12.
    for (int black = 0; black < 12; black += 2)
        for (int s = 0; s < 64; s++) set(black, s, -PST[black + 1][s ^ 56].opening, -PST[black + 1][s ^ 56].endgame);
}
