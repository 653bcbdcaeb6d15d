// A best line completed from the transposition table, for reports: Modern's
// table cut-offs at PV nodes end lines where the table, not the search,
// knows how they go on.
#pragma once

#include "board/types.h"

struct Board;
struct HashTable;

// Plays the line's moves on a copy of root, then appends the table's move of
// each position reached, each tested for legality, until the line holds
// max_moves moves (at most PV_SIZE - 1), the table has no legal move there,
// or the last move drew by rule (a repetition among the line and the game
// before it, fifty moves, no mating material). A line move that is not legal
// cuts the line there. Reads the table only; returns the line's length.
int table_line_complete(const HashTable& table, const Board& root, Move* pv, int max_moves);
