// The "position" command and playing move text on a board.
#include "shell/position.h"

#include <cstring>

#include "board/fen.h"
#include "board/make_move.h"
#include "board/move_text.h"
#include "movegen/legal_move.h"
#include "shell/options.h"
#include "shell/uci.h"

// Text becomes a move in two steps: the token is decoded against the board, then tested for
// legality, and only a move that passes both reaches make_move. The "position" command sets up a
// board first and feeds its tokens through here one by one, so each is judged in the position left
// by the one before.
bool play_move_text(Board& board, const char* token, int length) {
    // Some GUIs send the promotion letter in upper case.
    constexpr int PROMOTION_TOKEN_LENGTH = 5;
    // No terminating zero is needed, as the length travels with the token.
    char lowered[PROMOTION_TOKEN_LENGTH];
    if (length == PROMOTION_TOKEN_LENGTH && token[4] >= 'A' && token[4] <= 'Z') {
        std::memcpy(lowered, token, PROMOTION_TOKEN_LENGTH);
        lowered[4] = static_cast<char>(token[4] - 'A' + 'a');
        token = lowered;
    }
    const int move = move_from_token(token, length, board);
    if (move == MOVE_NONE || !move_is_legal(board, move)) return false;
    UndoRecord undo;
    make_move(board, undo, move);
    // Trimming after every move keeps room for the next key, however long the game.
    bound_game_history(board);
    return true;
}

void play_moves(Board& board, const char* text) {
    const char* p = text;
    for (;;) {
        while (is_white_space(*p)) p++;
        if (*p == '\0') return;
        int length = 0;
        while (p[length] != '\0' && !is_white_space(p[length])) length++;
        if (!play_move_text(board, p, length)) return;
        p += length;
    }
}

void position_command(Board& game_board, const char* line, bool chess960) {
    const char* fen = std::strstr(line, "fen ");
    const char* moves = std::strstr(line, "moves ");
    if (fen != nullptr) {
        const char* start = fen + 4;
        // The FEN ends before the blank in front of "moves ".
        const char* end = moves != nullptr ? moves - 1 : start + std::strlen(start);
        // In "fen moves e2e4" the end falls one before the start, so the length becomes 0, not -1.
        const int length = end > start ? static_cast<int>(end - start) : 0;
        board_from_game_fen(game_board, start, length, chess960);
    } else {
        board_from_fen(game_board, START_FEN, chess960);
    }
    if (moves != nullptr) play_moves(game_board, moves + 6);
}
