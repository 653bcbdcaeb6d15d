// korvel-tool make-book: an opening book in PolyGlot format from PGN games.
#pragma once

#include <istream>
#include <map>
#include <utility>
#include <vector>

#include "shell/book.h"

struct BookBuildSettings {
    int plies = 16;     // positions up to this many plies into each game
    int min_games = 2;  // a move is kept when played from its position in at least this many games
};

// The count and the score of one move from one position: 2 per win and 1
// per draw of the side that played it.
struct BookMoveTally {
    int games = 0;
    long long score = 0;
};

struct BookBuild {
    // By position key and book move code; each game counts once per entry.
    std::map<std::pair<std::uint64_t, std::uint16_t>, BookMoveTally> tallies;
    long long games = 0, used = 0, unreadable = 0;
};

// Adds the games of a PGN text. Games without a result ("*") are left out;
// a game is used up to its first move that cannot be read.
void book_add_games(BookBuild& build, std::istream& pgn, const BookBuildSettings& settings);
// The entries of the book: the moves played in at least min_games games with a
// positive score, the score as weight (scaled per position to fit 16 bits),
// sorted by key and, within a key, heaviest first.
std::vector<BookEntry> book_entries(const BookBuild& build, const BookBuildSettings& settings);
