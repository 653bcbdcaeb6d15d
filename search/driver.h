// The search driver: the one entry point of a search.
#pragma once

struct Board;
struct HelperShare;
struct MoveList;
struct Search;
struct SearchWorker;
struct SearchHooks;
struct SearchLimits;
struct SearchSettings;
struct SearchThreads;

inline constexpr int MAX_ITERATION_DEPTH = 47;

// Searches root under the limits and settings by iterative deepening, on the
// transposition table search.tt, and returns when a limit, the depth bound or
// an abort from the periodic check has ended it. The result (search.best, the
// statistics, fresh) is in the record; root is copied at the start and never
// touched again, so it may change while the search runs.
void run_search(Search& search, const Board& root, const SearchLimits& limits, const SearchSettings& settings,
                SearchHooks& hooks);
// A helper thread's search beside the main one: iterative deepening over
// root_moves (the main thread's ordered root list), silent, until the main
// thread's signal in share ends it or it has completed depth_limit (0: the
// deepest iteration there is). The worker's statistics and table counts are
// published to share; threads is the pool it belongs to.
void run_helper_search(SearchWorker& worker, const Board& root, const MoveList& root_moves,
                       const SearchSettings& settings, int depth_limit, HelperShare& share, int index,
                       SearchThreads& threads);
