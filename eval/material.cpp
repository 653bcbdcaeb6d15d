// Material table: material balance, bishop pair and game phase, computed from
// the piece counts and cached in a small direct-mapped table by material key.
#include "eval/material.h"

#include "base/invariant.h"
#include "board/board.h"

namespace {

constexpr int MATERIAL_SLOT_MASK = MATERIAL_TABLE_SIZE - 1;

constexpr int PAWN_VALUE = 100;
constexpr int KNIGHT_VALUE = 300;
constexpr int BISHOP_VALUE = 300;
constexpr int ROOK_VALUE = 500;
constexpr int QUEEN_VALUE = 900;

constexpr int BISHOP_PAIR_OPENING = 20;
constexpr int BISHOP_PAIR_ENDGAME = 40;

// Phase weights: the piece material of the initial position is 62 units.
constexpr int PHASE_MINOR = 3;
constexpr int PHASE_ROOK = 5;
constexpr int PHASE_QUEEN = 9;
constexpr int PHASE_TOTAL = 62;
constexpr int PHASE_MAX = 256;

}  // namespace

// Kept out of line: the probe's hit path is then small enough to be inlined
// into the evaluation.
[[gnu::noinline]] void material_compute(const Board& board, MaterialEntry& out) {
    const std::uint8_t* n = board.piece_count;
    const int minors = n[INDEX_WHITE_KNIGHT] + n[INDEX_BLACK_KNIGHT] + n[INDEX_WHITE_BISHOP] + n[INDEX_BLACK_BISHOP];
    const int rooks = n[INDEX_WHITE_ROOK] + n[INDEX_BLACK_ROOK];
    const int queens = n[INDEX_WHITE_QUEEN] + n[INDEX_BLACK_QUEEN];
    int missing = PHASE_TOTAL - (PHASE_MINOR * minors + PHASE_ROOK * rooks + PHASE_QUEEN * queens);
    if (missing < 0) missing = 0;
    // Rounded to the nearest integer.
    const int phase = (PHASE_MAX * missing + PHASE_TOTAL / 2) / PHASE_TOTAL;

    const int balance = PAWN_VALUE * (n[INDEX_WHITE_PAWN] - n[INDEX_BLACK_PAWN]) +
                        KNIGHT_VALUE * (n[INDEX_WHITE_KNIGHT] - n[INDEX_BLACK_KNIGHT]) +
                        BISHOP_VALUE * (n[INDEX_WHITE_BISHOP] - n[INDEX_BLACK_BISHOP]) +
                        ROOK_VALUE * (n[INDEX_WHITE_ROOK] - n[INDEX_BLACK_ROOK]) +
                        QUEEN_VALUE * (n[INDEX_WHITE_QUEEN] - n[INDEX_BLACK_QUEEN]);
    int opening = balance;
    int endgame = balance;
    // A pair whatever the colours of the bishops' squares.
    if (n[INDEX_WHITE_BISHOP] >= 2) {
        opening += BISHOP_PAIR_OPENING;
        endgame += BISHOP_PAIR_ENDGAME;
    }
    if (n[INDEX_BLACK_BISHOP] >= 2) {
        opening -= BISHOP_PAIR_OPENING;
        endgame -= BISHOP_PAIR_ENDGAME;
    }
    out.phase = static_cast<std::uint16_t>(phase);
    out.opening = static_cast<std::int16_t>(opening);
    out.endgame = static_cast<std::int16_t>(endgame);
}

void material_probe(MaterialTable& table, const Board& board, MaterialEntry& out) {
    const auto key_low = static_cast<std::uint32_t>(board.material_key);
    const auto key_high = static_cast<std::uint32_t>(board.material_key >> 32);
    KORVEL_INVARIANT((key_low & MATERIAL_SLOT_MASK) < MATERIAL_TABLE_SIZE);
    MaterialEntry& slot = table.entries[key_low & MATERIAL_SLOT_MASK];
    if (slot.key_low != key_low || slot.key_high != key_high) [[unlikely]] {
        material_compute(board, slot);
        slot.key_low = key_low;
        slot.key_high = key_high;
    }
    out.phase = slot.phase;
    out.opening = slot.opening;
    out.endgame = slot.endgame;
}
