// Moves as coordinate text: the squares of origin and destination, and the
// promotion piece; the flags of a move read from text come from the board.
#include "board/move_text.h"

#include <cstring>

#include "board/board.h"

namespace {

constexpr int MOVE_TEXT_SIZE = 6;             // four squares' characters, a promotion letter, the end
constexpr int MOVES_TEXT_SIZE = 512;          // room for a full principal variation
constexpr char PROMOTION_LETTERS[] = "nbrq";  // by the move's two promotion bits
constexpr int SQUARES_TEXT_LENGTH = 4;
constexpr int PROMOTION_TEXT_LENGTH = 5;

// Square64 of a file letter and rank digit, or -1.
int square64_from_text(char file, char rank) {
    if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return -1;
    return 8 * (rank - '1') + (file - 'a');
}

void write_square(char* out, int square64) {
    out[0] = static_cast<char>('a' + (square64 & 7));
    out[1] = static_cast<char>('1' + (square64 >> 3));
}

}  // namespace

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
    } else if (piece & KING_FLAG) {
        // Chess960 castling is written as the king taking its own rook.
        if (board.chess960 ? board.squares[to] == (ROOK_FLAG | (piece & 3)) : distance == CASTLE_DISTANCE)
            move |= MOVE_CASTLE;
    }
    return move;
}

int move_from_text(const char* text, const Board& board) {
    int length = 0;
    while (length < PROMOTION_TEXT_LENGTH && text[length] != '\0') length++;
    return move_from_token(text, length, board);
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
