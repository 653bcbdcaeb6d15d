// The referee of a match game: the position, every move checked against the
// engine's own legal move list, and the end of the game by the rules.
#pragma once

#include <string>
#include <vector>

#include "board/board.h"

enum class GameEnd { NONE, CHECKMATE, STALEMATE, REPETITION, FIFTY_MOVES, INSUFFICIENT_MATERIAL };

struct Referee {
    Board board;
    std::string start_fen;
    int fullmove = 1;
    std::vector<std::string> moves;  // coordinate text of the moves played
    std::string position_command;    // "position fen ... moves ..." for the engines
};

// Sets up the start position of a game. False when the text is no FEN the
// engine can hold or the side that has just moved is in check.
// With chess960, the castling field and the castling moves of Chess960.
bool referee_start(Referee& referee, const std::string& fen, bool chess960 = false);
// Plays a move token if it is a legal move in coordinate notation; its SAN
// goes to *san. False (nothing changed) for any other token.
bool referee_play(Referee& referee, const std::string& token, std::string* san);
// Whether the game is over by the rules in the current position: no legal
// move (mate or stalemate) first, then dead material, the fifty-move rule
// (100 plies without capture or pawn move) and the third occurrence.
GameEnd referee_end(Referee& referee);

// Whether the colour has more than its king: a side with a bare king can
// never mate, so its opponent's flag fall draws instead of losing.
bool has_more_than_king(const Board& board, int colour);

// Whether FEN text is one the engine reads without complaint and that can
// arise in a game; for texts from files, which board_from_fen would reject by
// ending the process.
bool fen_is_playable(const std::string& fen, bool chess960 = false);
