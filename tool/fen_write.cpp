// Writing FEN text from the position record.
#include "tool/fen_write.h"

#include "board/board.h"

// Builds the six FEN fields in order: pieces from rank 8 down to rank 1, side to move, castling
// rights, en passant square, fifty-move count and the caller's move number.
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
            // A run of empty squares is written as one digit before the piece that ends it: a lone
            // white pawn on e4 gives 4P3.
            if (empty > 0) fen += static_cast<char>('0' + empty);
            empty = 0;
            fen += PIECE_LETTERS[PIECE_TO_INDEX[code]];
        }
        if (empty > 0) fen += static_cast<char>('0' + empty);
        if (rank > 0) fen += '/';
    }
    fen += board.side == WHITE ? " w " : " b ";
    const int rights = board.castle_rights;
    if (rights & CASTLE_WHITE_SHORT) fen += 'K';
    if (rights & CASTLE_WHITE_LONG) fen += 'Q';
    if (rights & CASTLE_BLACK_SHORT) fen += 'k';
    if (rights & CASTLE_BLACK_LONG) fen += 'q';
    if (rights == 0) fen += '-';
    fen += ' ';
    // Zero stands for no en passant square and is written as a dash.
    if (board.ep_square != 0) {
        fen += static_cast<char>('a' + file_of(board.ep_square));
        fen += static_cast<char>('1' + rank_of(board.ep_square));
    } else {
        fen += '-';
    }
    fen += ' ' + std::to_string(board.fifty_count) + ' ' + std::to_string(fullmove);
    return fen;
}
