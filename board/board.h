// The position record, its set-up from cell contents, and the bound on its
// key history.
#pragma once

#include <array>
#include <cstdint>

#include "board/castling.h"
#include "board/types.h"

inline constexpr int KEY_HISTORY_CAPACITY = 4096;
inline constexpr int PIECE_LIST_SIZE = 36;
inline constexpr int WHITE_LIST_START = 0;
inline constexpr int BLACK_LIST_START = 17;

// Half-moves without a capture or pawn move after which a game is drawn.
inline constexpr int FIFTY_MOVE_PLIES = 100;

// The half-move counter is held at this value at most (FEN field, game moves).
// Any count above FIFTY_MOVE_PLIES reads as a fifty-move draw, so the cap
// changes no result; it keeps the counter inside the undo record's 16 bits and
// the zero keys of a set-up far below KEY_HISTORY_CAPACITY.
inline constexpr int FIFTY_COUNT_LIMIT = 1000;
static_assert(FIFTY_COUNT_LIMIT > FIFTY_MOVE_PLIES && FIFTY_COUNT_LIMIT < KEY_HISTORY_CAPACITY / 2);

inline constexpr const char START_FEN[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// A plain record without pointers: copying it copies the whole state,
// key history included. Invariants:
//  - piece_list[list_index[sq]] == sq for every occupied cell, 255 elsewhere;
//  - each colour's run (list_start..list_end-1) holds exactly its pieces, king
//    first, followed by zeros up to the end of the run's space;
//  - counts, sums, keys, slider and knight squares equal their from-scratch values.
struct Board {
    std::uint8_t squares[BOARD_CELLS];
    std::uint8_t list_index[BOARD_CELLS];
    std::uint8_t piece_list[PIECE_LIST_SIZE];  // white from 0, black from 17
    std::uint8_t list_start[3];
    std::uint8_t list_end[3];
    std::uint8_t piece_count[12];
    int side;
    int castle_rights;
    int ep_square;
    int fifty_count;
    int history_size;
    int opening_sum;
    int endgame_sum;
    std::uint64_t key;
    std::uint64_t pawn_key;
    std::uint64_t material_key;
    std::uint64_t slider_squares[3];  // by colour: Square64 bits of its bishops, rooks and queens
    std::uint64_t knight_squares[3];  // by colour: Square64 bits of its knights
    // Castling as set up with the position: the rights a move keeps (those in
    // the masks of both its cells), the four castlings in right order, and
    // whether castling is Chess960's (any files, king takes own rook).
    std::uint8_t castle_mask[BOARD_CELLS];
    Castling castlings[4];
    bool chess960;
    std::uint64_t key_history[KEY_HISTORY_CAPACITY];

    bool operator==(const Board&) const = default;
};

// An empty board with standard chess's castling set-up.
void board_empty(Board& board);
void board_init_from_squares(Board& board);

// Recomputes runs, counts, sums and keys and checks every invariant of the
// record. For tests and debugging; far too slow for the search.
bool board_is_consistent(const Board& board);

// Sets the castlings and masks from the rights, the kings' squares and the
// castling rooks' files (by right order; unused without their right): for
// Chess960 any king and rook files, else the standard squares.
void board_set_castling(Board& board, const std::array<int, 4>& rook_files, bool chess960);

// The piece a promotion move creates (kind | side to move), else 0.
inline int promotion_piece(int m, const Board& board) {
    return move_is_promotion(m) ? (PROMOTION_KINDS[(m >> 12) & 3] | board.side) : 0;
}

inline int king_square(const Board& board, int colour) { return board.piece_list[board.list_start[colour]]; }

// The walks along a line of cells. The border is never empty, so a walk
// always ends on the board or at its edge.

// The first cell after sq along step that is not empty: a piece, or the border.
inline int first_occupied(const Board& board, int sq, int step) {
    int c = sq + step;
    while (board.squares[c] == EMPTY) c += step;
    return c;
}

// Whether the cells strictly between from and to are empty; to lies on the
// line from `from` along step.
inline bool line_is_clear(const Board& board, int from, int to, int step) {
    int c = from + step;
    while (c != to && board.squares[c] == EMPTY) c += step;
    return c == to;
}

// Keeps a game that goes on move after move inside the record: past a limit
// the oldest history keys are dropped, more being kept than the repetition
// test reads back, and the half-move counter is held at its cap. For the game
// board after each played move; a search's copy never needs it.
void bound_game_history(Board& board);
