// A playing mode's search as the shared driver sees it: the few entry points
// it calls, chosen once per search (run_search, run_helper_search) and never
// per node.
#pragma once

struct Board;
struct MoveList;
struct SearchWorker;

struct ModeSearch {
    // Set up the mode's own state for a search, after the shared parts.
    void (*prepare)(SearchWorker& s);
    // Searches every root move in list order, records and reports new best
    // lines, rescores and re-sorts the list. all_exact: alpha is never
    // raised, so every move gets its exact score (the first iteration).
    int (*root_search)(SearchWorker& s, MoveList& list, Board& board, int alpha, int beta, int depth, int height,
                       bool all_exact);
    // One iteration of depth >= 2 under the mode's window rule.
    void (*aspiration_search)(SearchWorker& s, Board& board, MoveList& list, int depth);
};
