// The "position" command and moves as coordinate text.
#include "shell/position.h"

#include <cstring>

#include "attack/attack_tables.h"
#include "base/fatal_error.h"
#include "board/make_move.h"
#include "movegen/legality.h"

namespace {

constexpr int MOVE_TEXT_SIZE = 6;             // four squares' characters, a promotion letter, the end
constexpr int MOVES_TEXT_SIZE = 512;          // room for a full principal variation
constexpr char PROMOTION_LETTERS[] = "nbrq";  // by the move's two promotion bits
constexpr int SQUARES_TEXT_LENGTH = 4;
constexpr int PROMOTION_TEXT_LENGTH = 5;

bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Square64 of a file letter and rank digit, or -1.
int square64_from_text(char file, char rank) {
    if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return -1;
    return 8 * (rank - '1') + (file - 'a');
}

void write_square(char* out, int square64) {
    out[0] = static_cast<char>('a' + (square64 & 7));
    out[1] = static_cast<char>('1' + (square64 >> 3));
}

// A token of exactly length characters (4, or 5 with a promotion letter).
int move_from_token(const char* text, int length, const Board& board) {
    if (length != SQUARES_TEXT_LENGTH && length != PROMOTION_TEXT_LENGTH) return MOVE_NONE;
    const int from64 = square64_from_text(text[0], text[1]);
    const int to64 = square64_from_text(text[2], text[3]);
    if (from64 < 0 || to64 < 0) return MOVE_NONE;
    int move = (from64 << 6) | to64;
    if (length == PROMOTION_TEXT_LENGTH) {
        const char* p = std::strchr(PROMOTION_LETTERS, text[4]);
        if (p == nullptr) return MOVE_NONE;  // upper case included
        move |= MOVE_PROMOTION | static_cast<int>(p - PROMOTION_LETTERS) << 12;
    }

    const int from = SQUARE_FROM_64[from64];
    const int to = SQUARE_FROM_64[to64];
    const int piece = board.squares[from];
    const int distance = to > from ? to - from : from - to;
    constexpr int DOUBLE_STEP_DISTANCE = 32;
    constexpr int CASTLE_DISTANCE = 2;
    if (piece & PAWN_FLAGS) {
        if (to == board.ep_square) {
            move |= MOVE_EN_PASSANT;
        } else if (distance == DOUBLE_STEP_DISTANCE) {
            move |= MOVE_DOUBLE_STEP;
        }
    } else if ((piece & KING_FLAG) && distance == CASTLE_DISTANCE) {
        move |= MOVE_CASTLE;
    }
    return move;
}

// The game board keeps at most this many history keys, which leaves room for
// the plies a search adds on its copy (far fewer than 256).
constexpr int GAME_HISTORY_LIMIT = KEY_HISTORY_CAPACITY - 256;
// When the limit is passed, the most recent keys are kept: more than the
// repetition test can read back, since it looks back at most fifty_count plies.
constexpr int GAME_HISTORY_KEPT = KEY_HISTORY_CAPACITY / 2;
static_assert(GAME_HISTORY_KEPT >= FIFTY_COUNT_LIMIT && GAME_HISTORY_KEPT < GAME_HISTORY_LIMIT);

// Keeps a long game inside the record: drops the oldest keys and holds the
// half-move counter at its cap (any count above 100 is a fifty-move draw).
void bound_game_history(Board& board) {
    if (board.fifty_count > FIFTY_COUNT_LIMIT) board.fifty_count = FIFTY_COUNT_LIMIT;
    if (board.history_size <= GAME_HISTORY_LIMIT) return;
    const int dropped = board.history_size - GAME_HISTORY_KEPT;
    std::memmove(board.key_history, board.key_history + dropped, GAME_HISTORY_KEPT * sizeof board.key_history[0]);
    board.history_size = GAME_HISTORY_KEPT;
}

}  // namespace

int move_from_text(const char* text, const Board& board) {
    int length = 0;
    while (length < PROMOTION_TEXT_LENGTH && text[length] != '\0') length++;
    return move_from_token(text, length, board);
}

bool play_move_text(Board& board, const char* token, int length) {
    const int move = move_from_token(token, length, board);
    if (move == MOVE_NONE || !move_is_legal(board, move)) return false;
    UndoRecord undo;
    make_move(board, undo, move);
    bound_game_history(board);
    return true;
}

void play_moves(Board& board, const char* text) {
    const char* p = text;
    for (;;) {
        while (is_separator(*p)) p++;
        if (*p == '\0') return;
        int length = 0;
        while (p[length] != '\0' && !is_separator(p[length])) length++;
        if (!play_move_text(board, p, length)) return;
        p += length;
    }
}

void position_command(Board& game_board, const char* line) {
    const char* fen = std::strstr(line, "fen ");
    const char* moves = std::strstr(line, "moves ");
    if (fen != nullptr) {
        const char* start = fen + 4;
        // The FEN ends before the blank in front of "moves ".
        const char* end = moves != nullptr ? moves - 1 : start + std::strlen(start);
        const int length = end > start ? static_cast<int>(end - start) : 0;
        board_from_fen_text(game_board, start, length);
        // A position whose side that has just moved is in check cannot arise
        // in a game, and the search would capture that king. It is refused
        // like a bad FEN, at the side-to-move field (after the placement's blank).
        if (square_is_attacked(game_board, game_board.side, king_square(game_board, game_board.side ^ 3))) {
            const char* blank = static_cast<const char*>(std::memchr(start, ' ', static_cast<std::size_t>(length)));
            fatal_error("board_from_fen(): bad FEN (pos=%d)\n", static_cast<int>(blank - start) + 1);
        }
    } else {
        board_from_fen(game_board, START_FEN);
    }
    if (moves != nullptr) play_moves(game_board, moves + 6);
}

bool move_to_text(int move, char* buffer, int size) {
    if (size < MOVE_TEXT_SIZE) return false;
    if (move == MOVE_NULL) {
        std::strcpy(buffer, "--");
        return true;
    }
    write_square(buffer, move_from(move));
    write_square(buffer + 2, move_to(move));
    int n = SQUARES_TEXT_LENGTH;
    if (move_is_promotion(move)) buffer[n++] = PROMOTION_LETTERS[(move >> 12) & 3];
    buffer[n] = '\0';
    return true;
}

bool moves_to_text(const Move* moves, char* buffer, int size) {
    if (size < MOVES_TEXT_SIZE) return false;
    int n = 0;
    buffer[0] = '\0';
    for (int i = 0; moves[i] != MOVE_NONE; i++) {
        // Room for a blank, the longest text and the end; a longer list is cut.
        if (n + 1 + MOVE_TEXT_SIZE > size) break;
        if (i > 0) buffer[n++] = ' ';
        move_to_text(moves[i], buffer + n, size - n);
        n += static_cast<int>(std::strlen(buffer + n));
    }
    return true;
}
