// The three square-difference tables and the attack queries built on them:
// whether a colour attacks a cell, and whether a piece masks a slider's line.
#include "attack/attack_tables.h"

#include "board/board.h"

std::array<std::uint8_t, 256> DELTA_MASK_TABLE;
std::array<std::uint8_t, 256> DELTA_SLIDERS_TABLE;
std::array<std::int8_t, 256> DELTA_INC_TABLE;

namespace {

// A line between two playing squares is at most seven steps long.
constexpr int MAX_LINE_STEPS = 7;
constexpr int DELTA_OFFSET = 128;

void add_line(int direction, int flag) {
    for (int k = 1; k <= MAX_LINE_STEPS; k++) {
        const int index = k * direction + DELTA_OFFSET;
        DELTA_MASK_TABLE[index] |= static_cast<std::uint8_t>(flag);
        DELTA_SLIDERS_TABLE[index] |= static_cast<std::uint8_t>(flag);
        DELTA_INC_TABLE[index] = static_cast<std::int8_t>(direction);
    }
}

}  // namespace

void init_attack_tables() {
    DELTA_MASK_TABLE.fill(0);
    DELTA_SLIDERS_TABLE.fill(0);
    DELTA_INC_TABLE.fill(0);
    DELTA_MASK_TABLE[-17 + DELTA_OFFSET] |= BLACK_PAWN_FLAG;
    DELTA_MASK_TABLE[-15 + DELTA_OFFSET] |= BLACK_PAWN_FLAG;
    DELTA_MASK_TABLE[15 + DELTA_OFFSET] |= WHITE_PAWN_FLAG;
    DELTA_MASK_TABLE[17 + DELTA_OFFSET] |= WHITE_PAWN_FLAG;
    for (int i = 0; KNIGHT_DELTAS[i] != 0; i++) DELTA_MASK_TABLE[KNIGHT_DELTAS[i] + DELTA_OFFSET] |= KNIGHT_FLAG;
    for (int i = 0; BISHOP_DIRECTIONS[i] != 0; i++) add_line(BISHOP_DIRECTIONS[i], BISHOP_FLAG);
    for (int i = 0; ROOK_DIRECTIONS[i] != 0; i++) add_line(ROOK_DIRECTIONS[i], ROOK_FLAG);
    for (int i = 0; KING_DELTAS[i] != 0; i++) DELTA_MASK_TABLE[KING_DELTAS[i] + DELTA_OFFSET] |= KING_FLAG;
}

// Kings and pawns can only attack from the few cells around sq; knights and
// sliders come from the board's square sets.
bool square_is_attacked(const Board& board, int colour, int sq) {
    // The run starts with the king, unless a pseudo-legal move has just taken it.
    const int king = board.piece_list[board.list_start[colour]];
    if (board.squares[king] == (KING_FLAG | colour) && (DELTA_MASK(sq - king) & KING_FLAG)) return true;
    const int pawn = PAWN_OF_COLOUR[colour];
    const int behind = colour == WHITE ? -16 : 16;  // a pawn attacks from one row behind the cell
    if (board.squares[sq + behind - 1] == pawn || board.squares[sq + behind + 1] == pawn) return true;
    const int sq64 = SQUARE_TO_64[sq];
    if (board.knight_squares[colour] & KNIGHT_REACH[sq64]) return true;
    // Only the sliders on a line through the square can reach it.
    std::uint64_t sliders = board.slider_squares[colour] & QUEEN_LINES[sq64];
    for (; sliders != 0; sliders &= sliders - 1) {
        const int p = SQUARE_FROM_64[__builtin_ctzll(sliders)];
        const int delta = sq - p;
        if ((DELTA_MASK(delta) & board.squares[p]) == 0) continue;
        if (line_is_clear(board, p, sq, DELTA_INC(delta))) return true;
    }
    return false;
}

bool line_masks_attack(const Board& board, int sq, int target, int colour) {
    const int inc = DELTA_INC(target - sq);
    if (inc == 0) return false;
    return line_is_clear(board, sq, target, inc) && slider_along(board, sq, -inc, colour);
}
