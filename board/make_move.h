// Making and unmaking moves and null moves with incremental keys and sums.
#pragma once

#include <array>
#include <cstdint>

#include "board/board.h"

// What make_move saves so that unmake_move restores the board exactly.
struct UndoRecord {
    std::uint8_t captured;        // 1 if the move captured
    std::uint8_t capture_square;  // where the captured piece stood
    std::uint8_t captured_piece;  // its code
    std::uint8_t capture_index;   // its piece_list position
    std::uint8_t side;
    std::uint8_t castle_rights;
    std::uint8_t ep_square;
    std::uint16_t fifty_count;
    std::int16_t opening_sum;
    std::int16_t endgame_sum;
    std::uint64_t key;
    std::uint64_t pawn_key;
    std::uint64_t material_key;
};

// Precondition: the move is pseudo-legal in the position. Nothing is verified.
void make_move(Board& board, UndoRecord& undo, int move);
void unmake_move(Board& board, int move, const UndoRecord& undo);
void make_null_move(Board& board, UndoRecord& undo);
void unmake_null_move(Board& board, const UndoRecord& undo);
// The key make_move would leave, without making the move: lets a search
// fetch a child's table entry long before it makes the move. Same
// precondition as make_move.
std::uint64_t key_after(const Board& board, int move);
