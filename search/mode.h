// A playing mode's search as the shared driver sees it: the few entry points
// it calls, chosen once per search (run_search, run_helper_search) and never
// per node.
#pragma once

struct Board;
struct MoveList;
struct Search;

struct ModeSearch {
    // Set up the mode's own state for a search, after the shared parts.
    void (*prepare)(Search& s);
    // Searches every root move in list order, records and reports new best
    // lines, rescores and re-sorts the list. all_exact: alpha is never
    // raised, so every move gets its exact score (the first iteration).
    int (*root_search)(Search& s, MoveList& list, Board& board, int alpha, int beta, int depth, int height,
                       bool all_exact);
    // One iteration of depth >= 2 under the mode's window rule.
    void (*aspiration_search)(Search& s, Board& board, MoveList& list, int depth);
};
