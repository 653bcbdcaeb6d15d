// SAN text of moves and moves of SAN text, through the legal move list.
#include "tool/match/san.h"

#include "attack/attack_tables.h"
#include "board/board.h"
#include "board/make_move.h"
#include "board/move_text.h"
#include "movegen/legal_move.h"
#include "movegen/move_list.h"

namespace {

// Returns 0 when no flag matches, which san_body takes to mean a pawn.
char piece_letter(int code) {
    if (code & KING_FLAG) return 'K';
    // A queen carries both slider flags, so this test must come before the rook and bishop tests,
    // either of which would match it.
    if ((code & SLIDER_FLAGS) == SLIDER_FLAGS) return 'Q';
    if (code & ROOK_FLAG) return 'R';
    if (code & BISHOP_FLAG) return 'B';
    if (code & KNIGHT_FLAG) return 'N';
    return 0;
}

char file_letter(int sq) { return static_cast<char>('a' + file_of(sq)); }
char rank_digit(int sq) { return static_cast<char>('1' + rank_of(sq)); }

// SAN without the check suffix.
std::string san_body(const Board& board, const MoveList& legal, int move) {
    const int from = move_from_square(move), to = move_to_square(move);
    if (move_is_castle(move)) return to > from ? "O-O" : "O-O-O";
    const int code = board.squares[from];
    // An en passant capture lands on an empty square, so the board alone would miss it: e5d6 must
    // read exd6.
    const bool capture = board.squares[to] != EMPTY || move_is_en_passant(move);
    std::string san;
    const char letter = piece_letter(code);
    if (letter == 0) {
        if (capture) {
            san += file_letter(from);
            san += 'x';
        }
        san += file_letter(to);
        san += rank_digit(to);
        if (move_is_promotion(move)) {
            san += '=';
            san += piece_letter(PROMOTION_KINDS[(move >> 12) & 3]);
        }
        return san;
    }
    san += letter;
    // Other pieces of the same kind that can reach the same square.
    bool rival = false, same_file = false, same_rank = false;
    for (int i = 0; i < legal.count; i++) {
        const int other = legal.moves[i];
        const int other_from = move_from_square(other);
        // Only legal moves count, so a pinned piece is no rival: a second knight pinned on e2
        // leaves b1c3 as Nc3.
        if (other == move || move_to_square(other) != to || other_from == from) continue;
        if (board.squares[other_from] != code) continue;
        rival = true;
        same_file = same_file || file_of(other_from) == file_of(from);
        same_rank = same_rank || rank_of(other_from) == rank_of(from);
    }
    if (rival) {
        // The file is preferred even when a rival shares only the rank, or neither. Rooks on a1
        // and a4 share a file, so a1a2 reads R1a2; a queen on c3 with others on c1 and e3 shares
        // both, so c3d2 reads Qc3d2.
        if (!same_file) {
            san += file_letter(from);
        } else if (!same_rank) {
            san += rank_digit(from);
        } else {
            san += file_letter(from);
            san += rank_digit(from);
        }
    }
    if (capture) san += 'x';
    san += file_letter(to);
    san += rank_digit(to);
    return san;
}

// Applied to both sides of the comparison in move_from_san, so e8Q matches e8=Q and 0-0 matches
// O-O. The x and any origin letters stay and must agree.
std::string without_marks(std::string_view token) {
    std::string s;
    for (char c : token) {
        if (c == '+' || c == '#' || c == '!' || c == '?' || c == '=') continue;
        s += c == '0' ? 'O' : c;
    }
    return s;
}

}  // namespace

bool side_in_check(const Board& board) {
    return square_is_attacked(board, board.side ^ 3, king_square(board, board.side));
}

std::string move_to_san(Board& board, int move) {
    MoveList legal;
    gen_legal_moves(board, legal);
    // The text is built before the move is made because san_body reads the piece from its origin
    // square.
    std::string san = san_body(board, legal, move);
    UndoRecord undo;
    make_move(board, undo, move);
    // make_move has passed the turn, so this asks about the opponent's king.
    if (side_in_check(board)) {
        MoveList replies;
        gen_legal_moves(board, replies);
        san += replies.count == 0 ? '#' : '+';
    }
    unmake_move(board, move, undo);
    return san;
}

int move_from_san(Board& board, std::string_view token) {
    MoveList legal;
    gen_legal_moves(board, legal);
    const std::string wanted = without_marks(token);
    if (wanted.empty()) return MOVE_NONE;
    for (int i = 0; i < legal.count; i++) {
        if (without_marks(san_body(board, legal, legal.moves[i])) == wanted) return legal.moves[i];
    }
    // Coordinate notation, as some programs write in PGN.
    if (token.size() != 4 && token.size() != 5) return MOVE_NONE;
    // move_from_text takes a C string, and a string_view need not end in a null character.
    const std::string text(token);
    const int move = move_from_text(text.c_str(), board);
    for (int i = 0; i < legal.count; i++)
        if (move != MOVE_NONE && legal.moves[i] == move) return move;
    return MOVE_NONE;
}
