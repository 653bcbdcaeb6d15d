// Encodings shared by the whole engine: the 16 x 12 mailbox, colours, piece
// codes, piece indices, moves, and the tables that convert between them.
#pragma once

#include <array>
#include <cstdint>

// ---------------------------------------------------------------------------
// Squares. A Square is a cell 0..191 of a 16-column, 12-row board; the playing
// area is columns 4..11, rows 2..9, so a1 = 36 and h8 = 155. The border of EDGE
// cells stops every walk, so no walk needs a bounds test. 0 means "no square".
// A Square64 is 0..63 with a1 = 0, h8 = 63.

inline constexpr int file_of(int sq) { return (sq & 15) - 4; }
inline constexpr int rank_of(int sq) { return (sq >> 4) - 2; }
inline constexpr int square_at(int file, int rank) { return 36 + 16 * rank + file; }

enum : int {
    SQ_A1 = 36,
    SQ_B1,
    SQ_C1,
    SQ_D1,
    SQ_E1,
    SQ_F1,
    SQ_G1,
    SQ_H1,
    SQ_A8 = 148,
    SQ_B8,
    SQ_C8,
    SQ_D8,
    SQ_E8,
    SQ_F8,
    SQ_G8,
    SQ_H8,
};

inline constexpr int BOARD_CELLS = 192;

inline constexpr std::array<std::uint8_t, 64> SQUARE_FROM_64 = [] {
    std::array<std::uint8_t, 64> t{};
    for (int i = 0; i < 64; i++) t[i] = static_cast<std::uint8_t>(square_at(i & 7, i >> 3));
    return t;
}();
static_assert(SQUARE_FROM_64[0] == 36 && SQUARE_FROM_64[63] == 155);

// Built at start-up by init_square_tables.
extern std::array<std::int8_t, BOARD_CELLS> SQUARE_TO_64;       // -1 outside the playing area
extern std::array<std::uint8_t, BOARD_CELLS> PROMOTION_SQUARE;  // 1 on ranks 1 and 8

void init_square_tables();

// Two cells are of the same square colour exactly when this is 0.
inline constexpr int square_colour_differs(int a, int b) { return (((a ^ b) >> 4) ^ a ^ b) & 1; }

// ---------------------------------------------------------------------------
// Colours. Per-colour arrays are indexed by the colour code; entry 0 is unused.

inline constexpr int BLACK = 1;
inline constexpr int WHITE = 2;

// ---------------------------------------------------------------------------
// Piece codes: one byte whose bits say how the piece moves.

inline constexpr int BLACK_PAWN_FLAG = 0x04;
inline constexpr int WHITE_PAWN_FLAG = 0x08;
inline constexpr int KNIGHT_FLAG = 0x10;
inline constexpr int BISHOP_FLAG = 0x20;
inline constexpr int ROOK_FLAG = 0x40;
inline constexpr int KING_FLAG = 0x80;
inline constexpr int PAWN_FLAGS = BLACK_PAWN_FLAG | WHITE_PAWN_FLAG;
inline constexpr int SLIDER_FLAGS = BISHOP_FLAG | ROOK_FLAG;
inline constexpr int KIND_MASK = 0xFC;  // a piece code without its colour bits

inline constexpr int BLACK_PAWN = 0x05;
inline constexpr int WHITE_PAWN = 0x0A;
inline constexpr int BLACK_KNIGHT = 0x11;
inline constexpr int WHITE_KNIGHT = 0x12;
inline constexpr int BLACK_BISHOP = 0x21;
inline constexpr int WHITE_BISHOP = 0x22;
inline constexpr int BLACK_ROOK = 0x41;
inline constexpr int WHITE_ROOK = 0x42;
inline constexpr int BLACK_QUEEN = 0x61;
inline constexpr int WHITE_QUEEN = 0x62;
inline constexpr int BLACK_KING = 0x81;
inline constexpr int WHITE_KING = 0x82;

// Cell contents besides pieces. EDGE shares the knight bit but has no colour
// bit, so it fails both the colour test and the slider test of every walk.
inline constexpr int EMPTY = 0;
inline constexpr int EDGE = 16;

// Piece index 0..11: black before white; pawn, knight, bishop, rook, queen,
// king. Kind = index >> 1; this is also the PolyGlot piece order.
enum : int {
    INDEX_BLACK_PAWN,
    INDEX_WHITE_PAWN,
    INDEX_BLACK_KNIGHT,
    INDEX_WHITE_KNIGHT,
    INDEX_BLACK_BISHOP,
    INDEX_WHITE_BISHOP,
    INDEX_BLACK_ROOK,
    INDEX_WHITE_ROOK,
    INDEX_BLACK_QUEEN,
    INDEX_WHITE_QUEEN,
    INDEX_BLACK_KING,
    INDEX_WHITE_KING,
};

inline constexpr std::array<std::uint8_t, 12> PIECE_CODES = {
    BLACK_PAWN, WHITE_PAWN, BLACK_KNIGHT, WHITE_KNIGHT, BLACK_BISHOP, WHITE_BISHOP,
    BLACK_ROOK, WHITE_ROOK, BLACK_QUEEN,  WHITE_QUEEN,  BLACK_KING,   WHITE_KING,
};
inline constexpr char PIECE_LETTERS[] = "pPnNbBrRqQkK";

// Built at start-up by init_piece_index: -1 for every byte that is no piece.
extern std::array<std::int8_t, 256> PIECE_TO_INDEX;

void init_piece_index();

inline constexpr std::array<std::uint8_t, 3> PAWN_OF_COLOUR = {0, BLACK_PAWN, WHITE_PAWN};
// By the two promotion bits of a move; the promoted piece is kind | colour.
inline constexpr std::array<std::uint8_t, 4> PROMOTION_KINDS = {KNIGHT_FLAG, BISHOP_FLAG, ROOK_FLAG,
                                                                BISHOP_FLAG | ROOK_FLAG};
// By piece index. Knight and bishop are alike; the king outweighs everything.
inline constexpr std::array<std::uint16_t, 12> EXCHANGE_VALUE = {
    100, 100, 300, 300, 300, 300, 500, 500, 900, 900, 10000, 10000,
};

// Direction tables, each closed by a 0. Their order is part of the order in
// which moves are generated, and with it of the search's tie-breaks.
inline constexpr std::array<std::int8_t, 9> KNIGHT_DELTAS = {-33, -31, -18, -14, 14, 18, 31, 33, 0};
inline constexpr std::array<std::int8_t, 5> BISHOP_DIRECTIONS = {-17, -15, 15, 17, 0};
inline constexpr std::array<std::int8_t, 5> ROOK_DIRECTIONS = {-16, -1, 1, 16, 0};
inline constexpr std::array<std::int8_t, 9> QUEEN_DIRECTIONS = {-17, -16, -15, -1, 1, 15, 16, 17, 0};
inline constexpr std::array<std::int8_t, 9> KING_DELTAS = {-17, -16, -15, -1, 1, 15, 16, 17, 0};

// ---------------------------------------------------------------------------
// Moves. 16 bits:
//   bits 0-5   destination Square64
//   bits 6-11  origin Square64
//   bits 12-15 flags: 0x1 double step, 0x4 castle (as the king's move),
//              0x8..0xB promotion (bits 12-13 index PROMOTION_KINDS),
//              0xC en passant (captured pawn on destination ^ 16)
// Functions pass a move as an int; lists and the hash table store 16 bits.
using Move = std::uint16_t;

inline constexpr int MOVE_NONE = 0;   // a1a1: no move
inline constexpr int MOVE_NULL = 11;  // a1d2, which no piece can play: the null move
inline constexpr int MOVE_DOUBLE_STEP = 0x1000;
inline constexpr int MOVE_CASTLE = 0x4000;
inline constexpr int MOVE_PROMOTION = 0x8000;
inline constexpr int MOVE_EN_PASSANT = 0xC000;
inline constexpr int MOVE_PROMOTE_KNIGHT = 0x8000;
inline constexpr int MOVE_PROMOTE_BISHOP = 0x9000;
inline constexpr int MOVE_PROMOTE_ROOK = 0xA000;
inline constexpr int MOVE_PROMOTE_QUEEN = 0xB000;

inline constexpr int move_to(int m) { return m & 63; }
inline constexpr int move_from(int m) { return (m >> 6) & 63; }
inline constexpr int move_to_square(int m) { return SQUARE_FROM_64[m & 63]; }
inline constexpr int move_from_square(int m) { return SQUARE_FROM_64[(m >> 6) & 63]; }
inline constexpr bool move_is_double_step(int m) { return (m & 0xF000) == MOVE_DOUBLE_STEP; }
inline constexpr bool move_is_castle(int m) { return (m & 0xC000) == MOVE_CASTLE; }
inline constexpr bool move_is_promotion(int m) { return (m & 0xC000) == MOVE_PROMOTION; }
inline constexpr bool move_is_en_passant(int m) { return (m & 0xC000) == MOVE_EN_PASSANT; }

// A move from Square cells (not Square64) with the given flags; the tables
// must have been built.
inline int make_move_code(int from_sq, int to_sq, int flags = 0) {
    return (SQUARE_TO_64[from_sq] << 6) | SQUARE_TO_64[to_sq] | flags;
}

// ---------------------------------------------------------------------------
// Castling rights.
inline constexpr int CASTLE_WHITE_SHORT = 1;
inline constexpr int CASTLE_WHITE_LONG = 2;
inline constexpr int CASTLE_BLACK_SHORT = 4;
inline constexpr int CASTLE_BLACK_LONG = 8;
