// PGN: writing match games, reading games back (for tuning data).
#pragma once

#include <istream>
#include <string>
#include <utility>
#include <vector>

#include "tool/match/match_game.h"

struct PgnTags {
    std::string event = "Korvel match";
    std::string site = "?";
    std::string date;  // "YYYY.MM.DD"; empty: today
    std::string round = "?";
    std::string time_control = "-";
    std::string limit;  // non-clock controls in words ("depth=4"), else empty
    // When the sides play under different controls (time odds), each one's in
    // words; the TimeControl tag is then "-".
    std::string white_control, black_control;
};

// One game in PGN: the seven tags, FEN and SetUp, TimeControl, Termination,
// PlyCount; SAN moves with a comment per move ({score/depth time}, the score
// in pawns from the mover's view) and the reason the game ended.
std::string game_to_pgn(const GameRecord& game, const PgnTags& tags);

struct PgnGame {
    std::vector<std::pair<std::string, std::string>> tags;
    std::vector<std::string> moves;  // move tokens as written, numbers and comments dropped
    std::string result;              // the game termination marker
};

std::string pgn_tag(const PgnGame& game, const std::string& name);
// Reads the next game; false at the end of the input.
bool read_pgn_game(std::istream& in, PgnGame& game);
