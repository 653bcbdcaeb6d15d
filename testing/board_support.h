// Board helpers shared by the test binaries: squares and moves from their
// names, boards from FEN on the heap, move text, and board comparison.
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "board/board.h"
#include "board/fen.h"
#include "board/move_text.h"
#include "board/types.h"

// "e4" to a board square.
inline int sq(const char* text) { return square_at(text[0] - 'a', text[1] - '1'); }
inline int mv(const char* from, const char* to, int flags = 0) { return make_move_code(sq(from), sq(to), flags); }

// Boards are large (the key history); tests keep them on the heap.
inline std::unique_ptr<Board> board_of(const char* fen, bool chess960 = false) {
    auto board = std::make_unique<Board>();
    board_from_fen(*board, fen, chess960);
    return board;
}

inline std::string move_text(int move) {
    char text[16];
    move_to_text(move, text, sizeof text);
    return text;
}

// The board as it was, except the key history slots past the end, which
// make/unmake pairs and earlier games leave written.
inline bool same_board(const Board& before, const Board& after) {
    Board copy = after;
    for (int i = before.history_size; i < KEY_HISTORY_CAPACITY; i++) copy.key_history[i] = before.key_history[i];
    return copy == before;
}
