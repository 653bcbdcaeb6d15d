// One iteration over the root moves, and the aspiration window around it.
#pragma once

struct Board;
struct MoveList;
struct Search;

// Searches every root move in list order, records and reports new best lines,
// rescores and re-sorts the list. all_exact: alpha is never raised, so every
// move gets its exact score (the first iteration).
template <bool MODERN = false>
int root_search(Search& s, MoveList& list, Board& board, int alpha, int beta, int depth, int height, bool all_exact);
// One iteration of depth >= 2, windowed around the previous iteration's value
// when "Aspiration Search" is on, with one full-window re-search on a miss.
template <bool MODERN = false>
void aspiration_search(Search& s, Board& board, MoveList& list, int depth);

struct AspirationWindow {
    int alpha;
    int beta;
};
// The window around the previous value for a half-width.
AspirationWindow aspiration_window(int previous_value, int half_width);
