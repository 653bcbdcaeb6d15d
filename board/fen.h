// Setting a board from FEN text, the positions the engine refuses to play from
// although the record could hold them, and writing a board as FEN text.
#pragma once

#include <string>

struct Board;

// Sets the board from FEN text, or ends the process with
// "board_from_fen(): bad FEN (pos=%d)\n".
// With chess960 the castling field is read as X-FEN or Shredder-FEN, at most
// one letter for each colour and wing, and castling moves are king takes own
// rook; without, only "KQkq" in that order.
void board_from_fen(Board& board, const char* text, bool chess960 = false);
// The same for a text that need not be 0-terminated: nothing past length is read.
void board_from_fen_text(Board& board, const char* text, int length, bool chess960 = false);

// Whether the side to move attacks the king of the side that has just moved:
// no game reaches such a position, and a search from it would capture a king.
bool waiting_king_in_check(const Board& board);

// As board_from_fen_text, and a position whose side that has just moved is in
// check is refused with the same message, at the side-to-move field. Every
// position the engine plays from is set up this way.
void board_from_game_fen(Board& board, const char* text, int length, bool chess960 = false);

// The inverse of board_from_fen (X-FEN castling on a Chess960 board). The
// board does not keep the move number, so the caller gives it.
std::string board_to_fen(const Board& board, int fullmove);
