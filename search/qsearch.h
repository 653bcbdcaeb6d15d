// The quiescence search: stand pat, captures, queen promotions and, for a
// limited number of plies, quiet checks; every evasion when in check.
#pragma once

#include "board/types.h"

struct Board;
struct Search;

inline constexpr int MAX_SEARCH_HEIGHT = 63;  // from here on every node returns its evaluation

template <bool MODERN = false>
int quiescence_search(Search& s, Board& board, int alpha, int beta, int height, Move* pv, int checks_left);
// A capture that wins or keeps material by the plain value comparison.
bool capture_is_good(int move, const Board& board);
