// Reading a position from FEN text; every malformed or unrepresentable text
// ends the process with the character position of the fault, and so does a
// position the engine will not play from. Writing a position as FEN text.
#include "board/fen.h"

#include <array>
#include <cstring>
#include <string>

#include "base/fatal_error.h"
#include "board/board.h"
#include "board/castling.h"

namespace {

constexpr int MAX_PIECES_PER_COLOUR = 16;

// A bounded cursor: reads past the end of the text give '\0'.
struct FenReader {
    const char* text;
    int length;
    int pos;
    char peek(int ahead = 0) const { return pos + ahead < length ? text[pos + ahead] : '\0'; }
};

[[noreturn]] void bad_fen(int pos) { fatal_error("board_from_fen(): bad FEN (pos=%d)\n", pos); }

int piece_letter_index(char c) {
    if (c == '\0') return -1;
    const char* p = std::strchr(PIECE_LETTERS, c);
    return p ? static_cast<int>(p - PIECE_LETTERS) : -1;
}

void read_placement(Board& board, FenReader& in) {
    for (int rank = 7; rank >= 0; rank--) {
        int file = 0;
        while (file < 8) {
            const char c = in.peek();
            if (c >= '1' && c <= '8') {
                const int n = c - '0';
                if (file + n > 8) bad_fen(in.pos);
                file += n;
            } else {
                const int index = piece_letter_index(c);
                if (index < 0) bad_fen(in.pos);
                board.squares[square_at(file, rank)] = PIECE_CODES[index];
                file++;
            }
            in.pos++;
        }
        if (rank > 0) {
            if (in.peek() != '/') bad_fen(in.pos);
            in.pos++;
        }
    }
}

// The record holds one king and at most 16 pieces per colour.
bool placement_fits(const Board& board) {
    int kings[3] = {}, pieces[3] = {};
    for (int s = 0; s < 64; s++) {
        const int code = board.squares[SQUARE_FROM_64[s]];
        if (code == EMPTY) continue;
        pieces[code & 3]++;
        if (code & KING_FLAG) kings[code & 3]++;
    }
    for (int c : {BLACK, WHITE})
        if (kings[c] != 1 || pieces[c] > MAX_PIECES_PER_COLOUR) return false;
    return true;
}

// Rights whose king or rook is not at home would later produce a castling
// move without its rook; they are dropped.
int castle_rights_in_place(const Board& board, int rights) {
    for (const Castling& c : CASTLINGS)
        if (board.squares[c.king_from] != (KING_FLAG | c.colour) ||
            board.squares[c.rook_from] != (ROOK_FLAG | c.colour))
            rights &= ~c.right;
    return rights;
}

// The file of the colour's king on its back rank, or -1.
int back_rank_king_file(const Board& board, int colour) {
    const int rank = colour == WHITE ? 0 : 7;
    for (int f = 0; f < 8; f++)
        if (board.squares[square_at(f, rank)] == (KING_FLAG | colour)) return f;
    return -1;
}

// The castling field of Chess960: "-", or letters in any order, each a right:
// "KQkq" for the outermost rook on that side of the king (X-FEN), or the
// rook's file letter (Shredder-FEN, and X-FEN for an inner rook), upper case
// for White. A colour castles at most once on each wing, so the field is
// malformed at a letter that repeats one, names a wing already named (a file
// letter's wing is its side of the king on the back rank) or is the colour's
// third. A right is dropped, as in standard chess, when its king is not on
// its back rank, or no rook of its colour stands on the named file, or on
// that side of the king for "KQkq".
void read_chess960_rights(Board& board, FenReader& in) {
    constexpr int SHORT = 0, LONG = 1;
    std::array<int, 4> rook_files = {7, 0, 7, 0};
    int rights = 0;
    const int king_files[3] = {-1, back_rank_king_file(board, BLACK), back_rank_king_file(board, WHITE)};
    int letters_named[3] = {}, wings_named[3] = {}, letter_count[3] = {};
    if (in.peek() == '-') {
        in.pos++;
    } else {
        for (;;) {
            const char c = in.peek();
            int colour;
            char letter;  // upper case
            if (c == 'K' || c == 'Q' || (c >= 'A' && c <= 'H')) {
                colour = WHITE;
                letter = c;
            } else if (c == 'k' || c == 'q' || (c >= 'a' && c <= 'h')) {
                colour = BLACK;
                letter = static_cast<char>(c - 'a' + 'A');
            } else {
                break;
            }
            const int king_file = king_files[colour];
            const bool named_file = letter <= 'H';
            const int file = named_file ? letter - 'A' : -1;
            int wing = letter == 'K' ? SHORT : letter == 'Q' ? LONG : -1;
            if (named_file && king_file >= 0 && file != king_file) wing = file > king_file ? SHORT : LONG;
            const int letter_bit = 1 << (letter - 'A');
            if ((letters_named[colour] & letter_bit) || letter_count[colour] == 2 ||
                (wing >= 0 && (wings_named[colour] & (1 << wing))))
                bad_fen(in.pos);
            letters_named[colour] |= letter_bit;
            letter_count[colour]++;
            if (wing >= 0) wings_named[colour] |= 1 << wing;
            in.pos++;

            if (wing < 0 || king_file < 0) continue;
            const int rank = colour == WHITE ? 0 : 7;
            const int rook = ROOK_FLAG | colour;
            int rook_file = -1;
            if (named_file) {
                if (board.squares[square_at(file, rank)] == rook) rook_file = file;
            } else {
                const int step = wing == SHORT ? -1 : 1;
                for (int f = wing == SHORT ? 7 : 0; f != king_file && rook_file < 0; f += step)
                    if (board.squares[square_at(f, rank)] == rook) rook_file = f;
            }
            if (rook_file < 0) continue;
            const int index = wing + (colour == BLACK ? 2 : 0);
            rights |= CASTLINGS[index].right;
            rook_files[index] = rook_file;
        }
    }
    if (in.peek() != ' ') bad_fen(in.pos);
    in.pos++;
    board.castle_rights = rights;
    board_set_castling(board, rook_files, true);
}

// An en passant square must be one that the opponent's last move, a double
// step, can have passed over: on the third or sixth rank as seen by the side
// to move, empty, with the square behind it empty and the opponent's pawn in
// front of it. Anything else is read as "-".
int ep_square_possible(const Board& board, int ep) {
    const int them = board.side ^ 3;
    const int forward = them == WHITE ? 16 : -16;  // the direction the double step went
    const int rank = them == WHITE ? 2 : 5;
    if (rank_of(ep) != rank) return 0;
    if (board.squares[ep] != EMPTY || board.squares[ep - forward] != EMPTY) return 0;
    if (board.squares[ep + forward] != PAWN_OF_COLOUR[them]) return 0;
    return ep;
}

}  // namespace

void board_from_fen_text(Board& board, const char* text, int length, bool chess960) {
    FenReader in{text, length, 0};
    board_empty(board);

    read_placement(board, in);
    if (!placement_fits(board)) bad_fen(in.pos);
    if (in.peek() != ' ') bad_fen(in.pos);
    in.pos++;

    if (in.peek() == 'w') {
        board.side = WHITE;
    } else if (in.peek() == 'b') {
        board.side = BLACK;
    } else {
        bad_fen(in.pos);
    }
    in.pos++;
    if (in.peek() != ' ') bad_fen(in.pos);
    in.pos++;

    if (chess960) {
        read_chess960_rights(board, in);
    } else {
        int rights = 0;
        if (in.peek() == '-') {
            in.pos++;
        } else {
            constexpr struct {
                char letter;
                int bit;
            } LETTERS[] = {{'K', CASTLE_WHITE_SHORT},
                           {'Q', CASTLE_WHITE_LONG},
                           {'k', CASTLE_BLACK_SHORT},
                           {'q', CASTLE_BLACK_LONG}};
            for (const auto& l : LETTERS) {
                if (in.peek() == l.letter) {
                    rights |= l.bit;
                    in.pos++;
                }
            }
        }
        if (in.peek() != ' ') bad_fen(in.pos);
        in.pos++;
        board.castle_rights = castle_rights_in_place(board, rights);
    }

    if (in.peek() == '-') {
        in.pos++;
    } else {
        const char f = in.peek();
        if (f < 'a' || f > 'h') bad_fen(in.pos);
        in.pos++;
        const char r = in.peek();
        if (r < '1' || r > '8') bad_fen(in.pos);
        in.pos++;
        board.ep_square = ep_square_possible(board, square_at(f - 'a', r - '1'));
    }

    // Only digits are read, so the count cannot be negative; it saturates at
    // the cap instead of overflowing.
    if (in.peek() == ' ' && in.peek(1) >= '0' && in.peek(1) <= '9') {
        in.pos++;
        int count = 0;
        while (in.peek() >= '0' && in.peek() <= '9') {
            count = count * 10 + (in.peek() - '0');
            if (count > FIFTY_COUNT_LIMIT) count = FIFTY_COUNT_LIMIT;
            in.pos++;
        }
        board.fifty_count = count;
    }

    board_init_from_squares(board);
}

void board_from_fen(Board& board, const char* text, bool chess960) {
    board_from_fen_text(board, text, static_cast<int>(std::strlen(text)), chess960);
}

bool waiting_king_in_check(const Board& board) {
    const int us = board.side;
    const std::uint8_t* cells = board.squares;
    const int king = king_square(board, us ^ 3);
    const int behind = us == WHITE ? -16 : 16;  // a pawn attacks from one row behind the cell
    if (cells[king + behind - 1] == PAWN_OF_COLOUR[us] || cells[king + behind + 1] == PAWN_OF_COLOUR[us]) return true;
    for (int i = 0; KNIGHT_DELTAS[i] != 0; i++)
        if (cells[king + KNIGHT_DELTAS[i]] == (KNIGHT_FLAG | us)) return true;
    for (int i = 0; KING_DELTAS[i] != 0; i++)
        if (cells[king + KING_DELTAS[i]] == (KING_FLAG | us)) return true;
    // The border has no colour bit, so a line that meets it attacks nothing.
    for (int i = 0; BISHOP_DIRECTIONS[i] != 0; i++) {
        const int code = cells[first_occupied(board, king, BISHOP_DIRECTIONS[i])];
        if ((code & us) != 0 && (code & BISHOP_FLAG) != 0) return true;
    }
    for (int i = 0; ROOK_DIRECTIONS[i] != 0; i++) {
        const int code = cells[first_occupied(board, king, ROOK_DIRECTIONS[i])];
        if ((code & us) != 0 && (code & ROOK_FLAG) != 0) return true;
    }
    return false;
}

void board_from_game_fen(Board& board, const char* text, int length, bool chess960) {
    board_from_fen_text(board, text, length, chess960);
    if (waiting_king_in_check(board)) {
        // An accepted placement holds no blank and is followed by one.
        const char* blank = static_cast<const char*>(std::memchr(text, ' ', static_cast<std::size_t>(length)));
        bad_fen(static_cast<int>(blank - text) + 1);
    }
}

namespace {

// X-FEN: "KQkq" for the outermost rook on its side, the file letter for a
// rook with another of its colour further out.
void write_chess960_rights(const Board& board, std::string& fen) {
    for (const Castling& c : board.castlings) {
        if ((board.castle_rights & c.right) == 0) continue;
        const int step = c.rook_from > c.king_from ? 1 : -1;
        bool outermost = true;
        for (int sq = c.rook_from + step; board.squares[sq] != EDGE; sq += step)
            if (board.squares[sq] == (ROOK_FLAG | c.colour)) outermost = false;
        const bool white = c.colour == WHITE;
        if (outermost) {
            fen += step > 0 ? (white ? 'K' : 'k') : (white ? 'Q' : 'q');
        } else {
            fen += static_cast<char>((white ? 'A' : 'a') + file_of(c.rook_from));
        }
    }
}

}  // namespace

std::string board_to_fen(const Board& board, int fullmove) {
    std::string fen;
    for (int rank = 7; rank >= 0; rank--) {
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            const int code = board.squares[square_at(file, rank)];
            if (code == EMPTY) {
                empty++;
                continue;
            }
            if (empty > 0) fen += static_cast<char>('0' + empty);
            empty = 0;
            fen += PIECE_LETTERS[PIECE_TO_INDEX[code]];
        }
        if (empty > 0) fen += static_cast<char>('0' + empty);
        if (rank > 0) fen += '/';
    }
    fen += board.side == WHITE ? " w " : " b ";
    const int rights = board.castle_rights;
    if (board.chess960) {
        write_chess960_rights(board, fen);
    } else {
        if (rights & CASTLE_WHITE_SHORT) fen += 'K';
        if (rights & CASTLE_WHITE_LONG) fen += 'Q';
        if (rights & CASTLE_BLACK_SHORT) fen += 'k';
        if (rights & CASTLE_BLACK_LONG) fen += 'q';
    }
    if (rights == 0) fen += '-';
    fen += ' ';
    if (board.ep_square != 0) {
        fen += static_cast<char>('a' + file_of(board.ep_square));
        fen += static_cast<char>('1' + rank_of(board.ep_square));
    } else {
        fen += '-';
    }
    fen += ' ' + std::to_string(board.fifty_count) + ' ' + std::to_string(fullmove);
    return fen;
}
