// A second, independent reading of FEN text on a plain 8 x 8 grid, used to
// predict what board_from_fen must do with any text (accept with which
// fields, or reject at which pos), and the board written back as FEN. With
// chess960 the castling field is read by Chess960's rule.
// Shared by the FEN fuzz target and the randomized FEN test.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "board/board.h"

struct FenModel {
    bool accepted = false;
    int error_pos = -1;  // when rejected
    char grid[64] = {};  // by Square64, a piece letter or 0
    int side = 0;
    int castle_rights = 0;  // after dropping rights whose king or rook is away
    // By right (white short, white long, black short, black long): the
    // Square64 of its king and rook, -1 without the right.
    int castle_king64[4] = {-1, -1, -1, -1};
    int castle_rook64[4] = {-1, -1, -1, -1};
    int ep_square64 = -1;  // after dropping impossible squares
    int fifty_count = 0;
    // The side that has just moved is in check: board_from_fen takes such a
    // position, the position command refuses it at side_pos.
    bool waiting_side_in_check = false;
    // Offset of the side letter in the text; stays -1 when the text is rejected before that field.
    int side_pos = -1;
};

namespace fen_model_detail {

// The order must match PIECE_CODES entry by entry, since the index found in one is used in the
// other.
inline constexpr char MODEL_PIECE_LETTERS[] = "pPnNbBrRqQkK";
inline constexpr int MODEL_MAX_PIECES = 16;

inline bool is_piece_letter(char c) {
    for (const char* p = MODEL_PIECE_LETTERS; *p != '\0'; p++)
        if (*p == c) return true;
    return false;
}
inline bool is_white_letter(char c) { return c >= 'A' && c <= 'Z'; }

// Off the board it gives '#', which is neither empty nor a piece letter, so callers can probe any
// offset without a range check.
inline char grid_at(const char* grid, int file, int rank) {
    return file < 0 || file > 7 || rank < 0 || rank > 7 ? '#' : grid[8 * rank + file];
}

// Whether the piece letters of one colour (upper case: white) attack the square.
inline bool grid_attacked(const char* grid, int file, int rank, bool by_white) {
    auto own = [&](char c, char lower) { return c == (by_white ? static_cast<char>(lower - 'a' + 'A') : lower); };
    // Looks back from the target to where the pawn would stand: e4 (rank 3) is attacked by white
    // pawns on d3 and f3 (rank 2), by black ones on d5 and f5.
    const int pawn_rank = by_white ? rank - 1 : rank + 1;
    if (own(grid_at(grid, file - 1, pawn_rank), 'p') || own(grid_at(grid, file + 1, pawn_rank), 'p')) return true;
    constexpr int KNIGHT[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    for (const auto& d : KNIGHT)
        if (own(grid_at(grid, file + d[0], rank + d[1]), 'n')) return true;
    for (int df = -1; df <= 1; df++) {
        for (int dr = -1; dr <= 1; dr++) {
            if (df == 0 && dr == 0) continue;
            if (own(grid_at(grid, file + df, rank + dr), 'k')) return true;
            const char slider = df != 0 && dr != 0 ? 'b' : 'r';
            // Empty squares continue the walk; the first other character decides it. At the edge
            // that is '#', which matches no slider and ends the ray.
            for (int f = file + df, r = rank + dr;; f += df, r += dr) {
                const char c = grid_at(grid, f, r);
                if (c == 0) continue;
                if (own(c, slider) || own(c, 'q')) return true;
                break;
            }
        }
    }
    return false;
}

// Chess960's castling field from pos on, up to its closing blank. Each
// letter is one right of one colour, "KQkq" naming the outermost rook on
// that side of the king, a file letter the rook on that file. A colour has
// at most two letters, never the same one twice nor two for one wing (a file
// letter's wing being its side of the king, when the king is on its back
// rank); the first letter breaking that is the error. A right stays only
// with its king on its back rank and its rook there.
// Returns the error pos, or -1.
inline int read_chess960_castling(FenModel& m, std::string_view text, std::size_t& pos) {
    auto peek = [&]() { return pos < text.size() ? text[pos] : '\0'; };
    struct ColourState {
        std::string letters;
        bool wing_named[2] = {false, false};
    } state[2];
    if (peek() == '-') {
        pos++;
        return -1;
    }
    for (;;) {
        const char c = peek();
        const bool white = c == 'K' || c == 'Q' || (c >= 'A' && c <= 'H');
        const bool black = c == 'k' || c == 'q' || (c >= 'a' && c <= 'h');
        if (!white && !black) return -1;
        const char upper = white ? c : static_cast<char>(c - 'a' + 'A');
        ColourState& st = state[white ? 0 : 1];
        const int rank = white ? 0 : 7;
        const char king = white ? 'K' : 'k', rook = white ? 'R' : 'r';
        int king_file = -1;
        for (int f = 0; f < 8; f++)
            if (m.grid[8 * rank + f] == king) king_file = f;
        int wing = -1;  // 0 short, 1 long
        if (upper == 'K') wing = 0;
        if (upper == 'Q') wing = 1;
        if (upper <= 'H' && king_file >= 0 && upper - 'A' != king_file) wing = upper - 'A' > king_file ? 0 : 1;
        if (st.letters.find(upper) != std::string::npos || st.letters.size() == 2 || (wing >= 0 && st.wing_named[wing]))
            return static_cast<int>(pos);
        st.letters += upper;
        if (wing >= 0) st.wing_named[wing] = true;
        pos++;
        if (wing < 0 || king_file < 0) continue;
        int rook_file = -1;
        if (upper <= 'H') {
            if (m.grid[8 * rank + (upper - 'A')] == rook) rook_file = upper - 'A';
        } else {
            // The outermost: the last one met walking from the king outwards.
            for (int f = king_file + (wing == 0 ? 1 : -1); f >= 0 && f < 8; f += wing == 0 ? 1 : -1)
                if (m.grid[8 * rank + f] == rook) rook_file = f;
        }
        if (rook_file < 0) continue;
        const int right = (white ? 0 : 2) + wing;
        m.castle_rights |= 1 << right;
        m.castle_king64[right] = 8 * rank + king_file;
        m.castle_rook64[right] = 8 * rank + rook_file;
    }
}

}  // namespace fen_model_detail

inline FenModel fen_model_read(std::string_view text, bool chess960 = false) {
    using namespace fen_model_detail;
    FenModel m;
    std::size_t pos = 0;
    auto peek = [&](std::size_t ahead = 0) { return pos + ahead < text.size() ? text[pos + ahead] : '\0'; };
    auto reject = [&](std::size_t at) {
        m.accepted = false;
        m.error_pos = static_cast<int>(at);
        return m;
    };

    for (int rank = 7; rank >= 0; rank--) {
        int file = 0;
        while (file < 8) {
            const char c = peek();
            if (c >= '1' && c <= '8') {
                if (file + (c - '0') > 8) return reject(pos);
                file += c - '0';
            } else if (c != '\0' && is_piece_letter(c)) {
                m.grid[8 * rank + file] = c;
                file++;
            } else {
                return reject(pos);
            }
            pos++;
        }
        if (rank > 0) {
            if (peek() != '/') return reject(pos);
            pos++;
        }
    }
    int white_kings = 0, black_kings = 0, white_pieces = 0, black_pieces = 0;
    for (char c : m.grid) {
        if (c == 0) continue;
        (is_white_letter(c) ? white_pieces : black_pieces)++;
        if (c == 'K') white_kings++;
        if (c == 'k') black_kings++;
    }
    if (white_kings != 1 || black_kings != 1 || white_pieces > MODEL_MAX_PIECES || black_pieces > MODEL_MAX_PIECES)
        return reject(pos);

    if (peek() != ' ') return reject(pos);
    pos++;
    m.side_pos = static_cast<int>(pos);
    if (peek() == 'w') {
        m.side = WHITE;
    } else if (peek() == 'b') {
        m.side = BLACK;
    } else {
        return reject(pos);
    }
    pos++;
    if (peek() != ' ') return reject(pos);
    pos++;

    int rights = 0;
    if (chess960) {
        const int error = read_chess960_castling(m, text, pos);
        if (error >= 0) return reject(static_cast<std::size_t>(error));
        rights = m.castle_rights;
    } else if (peek() == '-') {
        pos++;
    } else {
        const char letters[] = "KQkq";
        for (int i = 0; i < 4; i++) {
            if (peek() == letters[i]) {
                rights |= 1 << i;
                pos++;
            }
        }
    }
    if (peek() != ' ') return reject(pos);
    pos++;
    if (!chess960) {
        // Square64: e1 4, a1 0, h1 7, e8 60, a8 56, h8 63.
        if (m.grid[4] != 'K' || m.grid[7] != 'R') rights &= ~CASTLE_WHITE_SHORT;
        if (m.grid[4] != 'K' || m.grid[0] != 'R') rights &= ~CASTLE_WHITE_LONG;
        if (m.grid[60] != 'k' || m.grid[63] != 'r') rights &= ~CASTLE_BLACK_SHORT;
        if (m.grid[60] != 'k' || m.grid[56] != 'r') rights &= ~CASTLE_BLACK_LONG;
        constexpr int KINGS[4] = {4, 4, 60, 60}, ROOKS[4] = {7, 0, 63, 56};
        for (int i = 0; i < 4; i++) {
            if ((rights & (1 << i)) == 0) continue;
            m.castle_king64[i] = KINGS[i];
            m.castle_rook64[i] = ROOKS[i];
        }
    }
    m.castle_rights = rights;

    if (peek() == '-') {
        pos++;
    } else {
        const char f = peek();
        if (f < 'a' || f > 'h') return reject(pos);
        pos++;
        const char r = peek();
        if (r < '1' || r > '8') return reject(pos);
        pos++;
        const int file = f - 'a', rank = r - '1';
        // The pawn that just made a double step stands in front of the
        // square, and the square it came from is empty.
        const bool white_moved = m.side == BLACK;
        const int passed_rank = white_moved ? 2 : 5;
        const int pawn_rank = white_moved ? 3 : 4;
        const int origin_rank = white_moved ? 1 : 6;
        if (rank == passed_rank && m.grid[8 * rank + file] == 0 && m.grid[8 * origin_rank + file] == 0 &&
            m.grid[8 * pawn_rank + file] == (white_moved ? 'P' : 'p'))
            m.ep_square64 = 8 * rank + file;
    }

    if (peek() == ' ' && peek(1) >= '0' && peek(1) <= '9') {
        pos++;
        long count = 0;
        while (peek() >= '0' && peek() <= '9') {
            count = count * 10 + (peek() - '0');
            if (count > FIFTY_COUNT_LIMIT) count = FIFTY_COUNT_LIMIT;
            pos++;
        }
        m.fifty_count = static_cast<int>(count);
    }
    for (int s = 0; s < 64; s++) {
        const char waiting_king = m.side == WHITE ? 'k' : 'K';
        if (m.grid[s] == waiting_king) m.waiting_side_in_check = grid_attacked(m.grid, s % 8, s / 8, m.side == WHITE);
    }
    m.accepted = true;
    return m;
}

// Empty text when the board matches the model, else what differs.
inline std::string fen_model_difference(const FenModel& m, const Board& board) {
    using namespace fen_model_detail;
    for (int s = 0; s < 64; s++) {
        const int code = board.squares[SQUARE_FROM_64[s]];
        char letter = 0;
        for (int i = 0; i < 12; i++)
            if (code != EMPTY && PIECE_CODES[i] == code) letter = MODEL_PIECE_LETTERS[i];
        if (letter != m.grid[s]) return "square " + std::to_string(s);
    }
    if (board.side != m.side) return "side";
    if (board.castle_rights != m.castle_rights) return "castle rights";
    for (int i = 0; i < 4; i++) {
        if (m.castle_rook64[i] < 0) continue;
        if (SQUARE_TO_64[board.castlings[i].king_from] != m.castle_king64[i])
            return "castling king " + std::to_string(i);
        if (SQUARE_TO_64[board.castlings[i].rook_from] != m.castle_rook64[i])
            return "castling rook " + std::to_string(i);
    }
    const int ep = m.ep_square64 < 0 ? 0 : SQUARE_FROM_64[m.ep_square64];
    if (board.ep_square != ep) return "en passant square";
    if (board.fifty_count != m.fifty_count) return "fifty count";
    if (board.history_size != m.fifty_count) return "history size";
    for (int i = 0; i < board.history_size; i++)
        if (board.key_history[i] != 0) return "history key " + std::to_string(i);
    return "";
}

// The board as FEN text (full-move number 1); a Chess960 board's castling
// as Shredder-FEN, the rooks' file letters.
inline std::string board_to_fen(const Board& board) {
    using namespace fen_model_detail;
    std::string fen;
    for (int rank = 7; rank >= 0; rank--) {
        int run = 0;
        for (int file = 0; file < 8; file++) {
            const int code = board.squares[square_at(file, rank)];
            char letter = 0;
            for (int i = 0; i < 12; i++)
                if (code != EMPTY && PIECE_CODES[i] == code) letter = MODEL_PIECE_LETTERS[i];
            if (letter == 0) {
                run++;
                continue;
            }
            if (run > 0) fen += static_cast<char>('0' + run);
            run = 0;
            fen += letter;
        }
        if (run > 0) fen += static_cast<char>('0' + run);
        if (rank > 0) fen += '/';
    }
    fen += board.side == WHITE ? " w " : " b ";
    const char letters[] = "KQkq";
    bool any = false;
    for (int i = 0; i < 4; i++) {
        if (board.castle_rights & (1 << i)) {
            const char file_letter = static_cast<char>((i < 2 ? 'A' : 'a') + file_of(board.castlings[i].rook_from));
            fen += board.chess960 ? file_letter : letters[i];
            any = true;
        }
    }
    if (!any) fen += '-';
    fen += ' ';
    if (board.ep_square == 0) {
        fen += '-';
    } else {
        fen += static_cast<char>('a' + file_of(board.ep_square));
        fen += static_cast<char>('1' + rank_of(board.ep_square));
    }
    fen += ' ' + std::to_string(board.fifty_count) + " 1";
    return fen;
}
