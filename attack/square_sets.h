// The engine's square sets (Square64 bits, a1 = bit 0): one type, one bit(),
// the knight and queen-line tables the attack tests read, and the attack
// sets the modern evaluation is built from (pawn attacks, king steps, slider
// rays and line attacks).
#pragma once

#include <array>
#include <cstdint>

using Bits = std::uint64_t;

inline constexpr Bits FILE_A_BITS = 0x0101010101010101ULL;
inline constexpr Bits FILE_H_BITS = FILE_A_BITS << 7;
inline constexpr Bits RANK_1_BITS = 0xFFULL;
inline constexpr Bits DARK_SQUARE_BITS = 0xAA55AA55AA55AA55ULL;  // a1 is dark

inline constexpr Bits bit(int s) { return Bits{1} << s; }
// By Square64: the Square64 bits on the eight lines out of a square (the square
// itself excluded), the only places a slider can attack it from.
inline constexpr std::array<Bits, 64> QUEEN_LINES = [] {
    std::array<Bits, 64> t{};
    for (int s = 0; s < 64; s++) {
        for (int df = -1; df <= 1; df++) {
            for (int dr = -1; dr <= 1; dr++) {
                if (df == 0 && dr == 0) continue;
                for (int f = (s & 7) + df, r = (s >> 3) + dr; f >= 0 && f < 8 && r >= 0 && r < 8; f += df, r += dr)
                    t[s] |= bit(8 * r + f);
            }
        }
    }
    return t;
}();
static_assert(QUEEN_LINES[0] == 0x81412111090503FEULL);  // a1: first rank, a-file, long diagonal

// By Square64: the Square64 bits a knight jumps to from a square, and so the
// squares a knight attacks it from.
inline constexpr std::array<Bits, 64> KNIGHT_REACH = [] {
    constexpr int JUMPS[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    std::array<Bits, 64> t{};
    for (int s = 0; s < 64; s++) {
        for (const auto& jump : JUMPS) {
            const int f = (s & 7) + jump[0], r = (s >> 3) + jump[1];
            if (f >= 0 && f < 8 && r >= 0 && r < 8) t[s] |= bit(8 * r + f);
        }
    }
    return t;
}();
static_assert(KNIGHT_REACH[0] == 0x0000000000020400ULL);  // a1: b3 and c2

inline constexpr Bits file_bits(int file) { return FILE_A_BITS << file; }
inline constexpr Bits rank_bits(int rank) { return RANK_1_BITS << (8 * rank); }
inline int lowest_square(Bits b) { return __builtin_ctzll(b); }
inline int highest_square(Bits b) { return 63 - __builtin_clzll(b); }
// Inside a function built for the processor's population count (the modern
// evaluation's fast path) this is one instruction; elsewhere a library call.
[[gnu::always_inline]] inline int count_bits(Bits b) { return __builtin_popcountll(b); }

// Every square one step toward the colour's far side.
inline constexpr Bits shift_up(Bits b) { return b << 8; }
inline constexpr Bits shift_down(Bits b) { return b >> 8; }

inline constexpr Bits white_pawn_attacks(Bits pawns) {
    return ((pawns & ~FILE_A_BITS) << 7) | ((pawns & ~FILE_H_BITS) << 9);
}
inline constexpr Bits black_pawn_attacks(Bits pawns) {
    return ((pawns & ~FILE_A_BITS) >> 9) | ((pawns & ~FILE_H_BITS) >> 7);
}

// The files beside a file (not the file itself).
inline constexpr std::array<Bits, 8> ADJACENT_FILES = [] {
    std::array<Bits, 8> t{};
    for (int f = 0; f < 8; f++) t[f] = (f > 0 ? file_bits(f - 1) : 0) | (f < 7 ? file_bits(f + 1) : 0);
    return t;
}();

// By side (0 white, 1 black) and square: every square on the ranks strictly
// ahead of it, from that side's point of view.
inline constexpr std::array<std::array<Bits, 64>, 2> RANKS_AHEAD = [] {
    std::array<std::array<Bits, 64>, 2> t{};
    for (int s = 0; s < 64; s++) {
        for (int r = 0; r < 8; r++) {
            if (r > s / 8) t[0][s] |= rank_bits(r);
            if (r < s / 8) t[1][s] |= rank_bits(r);
        }
    }
    return t;
}();

inline constexpr std::array<Bits, 64> KING_REACH = [] {
    std::array<Bits, 64> t{};
    for (int s = 0; s < 64; s++)
        for (int df = -1; df <= 1; df++)
            for (int dr = -1; dr <= 1; dr++) {
                const int f = s % 8 + df, r = s / 8 + dr;
                if ((df != 0 || dr != 0) && f >= 0 && f < 8 && r >= 0 && r < 8) t[s] |= bit(8 * r + f);
            }
    return t;
}();
static_assert(KING_REACH[0] == 0x302ULL);

// Rays by direction: 0-3 run toward higher bits (N, NE, NW, E), 4-7 toward
// lower bits (S, SW, SE, W). The first blocker on an upward ray is its lowest
// bit, on a downward ray its highest.
inline constexpr int RAY_N = 0, RAY_NE = 1, RAY_NW = 2, RAY_E = 3, RAY_S = 4, RAY_SW = 5, RAY_SE = 6, RAY_W = 7;
inline constexpr std::array<std::array<Bits, 64>, 8> RAYS = [] {
    constexpr int STEPS[8][2] = {{0, 1}, {1, 1}, {-1, 1}, {1, 0}, {0, -1}, {-1, -1}, {1, -1}, {-1, 0}};
    std::array<std::array<Bits, 64>, 8> t{};
    for (int d = 0; d < 8; d++)
        for (int s = 0; s < 64; s++)
            for (int f = s % 8 + STEPS[d][0], r = s / 8 + STEPS[d][1]; f >= 0 && f < 8 && r >= 0 && r < 8;
                 f += STEPS[d][0], r += STEPS[d][1])
                t[d][s] |= bit(8 * r + f);
    return t;
}();

// Branch-free: a stand-in blocker on h8 (upward) or a1 (downward), whose own
// ray in that direction is empty, takes the place of a missing one.
static_assert(RAYS[RAY_N][63] == 0 && RAYS[RAY_NE][63] == 0 && RAYS[RAY_NW][63] == 0 && RAYS[RAY_E][63] == 0);
static_assert(RAYS[RAY_S][0] == 0 && RAYS[RAY_SW][0] == 0 && RAYS[RAY_SE][0] == 0 && RAYS[RAY_W][0] == 0);
template <int DIR>
[[gnu::always_inline]] inline Bits ray_attacks(int s, Bits occupied) {
    const Bits ray = RAYS[DIR][s];
    const int first = DIR < 4 ? lowest_square((ray & occupied) | bit(63)) : highest_square((ray & occupied) | 1);
    return ray ^ RAYS[DIR][first];
}

// The slider attacks ray by ray: the plain form, which the tests hold the
// fast one below to.
inline Bits bishop_attacks_by_rays(int s, Bits occupied) {
    return ray_attacks<RAY_NE>(s, occupied) | ray_attacks<RAY_NW>(s, occupied) | ray_attacks<RAY_SW>(s, occupied) |
           ray_attacks<RAY_SE>(s, occupied);
}
inline Bits rook_attacks_by_rays(int s, Bits occupied) {
    return ray_attacks<RAY_N>(s, occupied) | ray_attacks<RAY_E>(s, occupied) | ray_attacks<RAY_S>(s, occupied) |
           ray_attacks<RAY_W>(s, occupied);
}

// Line attacks by multiplication: the occupied squares of one line (the
// six inner ones matter) are gathered into the top six bits by one product,
// whose terms land on distinct bits so nothing carries, and index a table
// of first-rank attacks. Ranks and diagonals gather with the b-file; the
// file, moved onto the a-file, with the c2-h7 diagonal's shape.
namespace line_tables {

// By the six inner squares' occupancy (bit i = file i + 1) and the file of
// the slider: its attacks along the first rank, blockers included.
inline constexpr std::array<std::array<std::uint8_t, 8>, 64> FIRST_RANK = [] {
    std::array<std::array<std::uint8_t, 8>, 64> t{};
    for (int inner = 0; inner < 64; inner++) {
        const int occupied = inner << 1;
        for (int f = 0; f < 8; f++) {
            int a = 0;
            for (int g = f + 1; g < 8; g++) {
                a |= 1 << g;
                if (occupied & (1 << g)) break;
            }
            for (int g = f - 1; g >= 0; g--) {
                a |= 1 << g;
                if (occupied & (1 << g)) break;
            }
            t[inner][f] = static_cast<std::uint8_t>(a);
        }
    }
    return t;
}();

// The first-rank attacks copied onto every rank, by file and occupancy.
inline constexpr std::array<std::array<Bits, 64>, 8> FILLED = [] {
    std::array<std::array<Bits, 64>, 8> t{};
    for (int f = 0; f < 8; f++)
        for (int inner = 0; inner < 64; inner++) t[f][inner] = FIRST_RANK[inner][f] * FILE_A_BITS;
    return t;
}();

// The same turned onto the a-file: by rank of the slider and occupancy
// (bit i = rank i + 1).
inline constexpr std::array<std::array<Bits, 64>, 8> A_FILE = [] {
    std::array<std::array<Bits, 64>, 8> t{};
    for (int r = 0; r < 8; r++)
        for (int inner = 0; inner < 64; inner++)
            for (int g = 0; g < 8; g++)
                if (FIRST_RANK[inner][r] & (1 << g)) t[r][inner] |= bit(8 * g);
    return t;
}();

inline constexpr Bits B_FILE_BITS = FILE_A_BITS << 1;
inline constexpr Bits A_FILE_GATHER = bit(50) | bit(43) | bit(36) | bit(29) | bit(22) | bit(15);

struct Masks {
    Bits diagonal, anti_diagonal, rank;
};
inline constexpr std::array<Masks, 64> MASKS = [] {
    std::array<Masks, 64> t{};
    for (int s = 0; s < 64; s++)
        t[s] = {RAYS[RAY_NE][s] | RAYS[RAY_SW][s], RAYS[RAY_NW][s] | RAYS[RAY_SE][s], RAYS[RAY_E][s] | RAYS[RAY_W][s]};
    return t;
}();

[[gnu::always_inline]] inline Bits along(Bits mask, int file, Bits occupied) {
    return mask & FILLED[file][((mask & occupied) * B_FILE_BITS) >> 58];
}

}  // namespace line_tables

[[gnu::always_inline]] inline Bits bishop_attacks(int s, Bits occupied) {
    const line_tables::Masks& m = line_tables::MASKS[s];
    return line_tables::along(m.diagonal, s & 7, occupied) | line_tables::along(m.anti_diagonal, s & 7, occupied);
}
[[gnu::always_inline]] inline Bits rook_attacks(int s, Bits occupied) {
    const int f = s & 7;
    const Bits file_inner = ((occupied >> f) & FILE_A_BITS) * line_tables::A_FILE_GATHER >> 58;
    return line_tables::along(line_tables::MASKS[s].rank, f, occupied) | (line_tables::A_FILE[s >> 3][file_inner] << f);
}

// By square and distance 0..7: the squares at exactly that king distance.
inline constexpr std::array<std::array<Bits, 8>, 64> DISTANCE_RINGS = [] {
    std::array<std::array<Bits, 8>, 64> t{};
    for (int a = 0; a < 64; a++)
        for (int b = 0; b < 64; b++) {
            const int df = a % 8 - b % 8, dr = a / 8 - b / 8;
            const int f = df < 0 ? -df : df, r = dr < 0 ? -dr : dr;
            t[a][f > r ? f : r] |= bit(b);
        }
    return t;
}();

inline int square_distance(int a, int b) {
    const int df = a % 8 - b % 8, dr = a / 8 - b / 8;
    const int f = df < 0 ? -df : df, r = dr < 0 ? -dr : dr;
    return f > r ? f : r;
}
