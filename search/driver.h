// The search driver: root moves, settings and iterative deepening.
#pragma once

struct Board;
struct MoveList;

inline constexpr int MAX_ITERATION_DEPTH = 47;
inline constexpr double ITERATION_TIME_SHARE = 0.6;  // no new iteration once this share of the limit is spent

// Searches the game position under the limits set by "go"; the result is in
// search_state when it returns.
void run_search();
// Reads the search options and orders the root list.
void load_search_settings(MoveList& list, Board& board);
