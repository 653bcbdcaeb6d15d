// The search record: everything one search owns (statistics, clock, root
// moves, best line, ordering tables, boards, poll counters), the limits and
// settings it is given, the control that commands change while it runs, and
// the hooks through which it reports and polls. Nothing here is engine-wide:
// whoever runs a search owns its record, so several could exist at once.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/score.h"
#include "board/board.h"
#include "board/types.h"
#include "eval/evaluate.h"
#include "eval/modern.h"
#include "eval/nnue/accumulator.h"
#include "movegen/move_list.h"
#include "search/clock.h"
#include "search/modern/correction.h"
#include "search/modern/eval_hash.h"
#include "search/modern/history.h"
#include "search/modern/stack.h"
#include "search/ordering.h"
#include "search/pv.h"

struct HashTable;
struct SearchThreads;

// Nodes between two periodic checks. Each check reads the clock, and polls
// only once POLL_INTERVAL has passed: nodes come at very different rates
// (a quiescence search among many queens is slow), the clock does not.
inline constexpr int CHECK_PERIOD = 256;
inline constexpr double POLL_INTERVAL = 0.0005;   // seconds; once per tick of the millisecond clock
inline constexpr double PROGRESS_INTERVAL = 1.0;  // seconds between progress lines
inline constexpr int MAX_ROOT_MOVES = 256;        // more than any position has legal moves
inline constexpr int MAX_MULTI_PV = 256;

struct Stopwatch {
    double start_real;
    double start_cpu;
    double elapsed_real;
    double elapsed_cpu;
    bool running;
};

// What "go" asks for. The search reads it and never writes it.
struct SearchLimits {
    bool depth_limited = false;
    int depth_limit = 0;
    // The clock words as given; the search turns them into its time plan.
    ClockWords clock;
    // Once the first iteration is complete, the search ends at the first
    // periodic check at or after this many nodes.
    bool nodes_limited = false;
    std::int64_t node_limit = 0;
    // "searchmoves": the root searches only these of its legal moves (in its
    // own order). None, or none of them legal: every move.
    int root_move_count = 0;
    Move root_moves[MAX_ROOT_MOVES] = {};
};

enum class NullMoveMode { ALWAYS, FAIL_HIGH, NEVER };

// Classic is the engine's original search and evaluation; Modern adds the
// pruning, reductions, evaluation and clock use below, one switch each.
enum class PlayingMode { CLASSIC, MODERN };

// The features of Modern mode, each on by default and switchable alone so
// that its worth can be measured in games. Classic mode reads none of them.
struct ModernFeatures {
    bool late_move_reductions = true;
    bool futility_pruning = true;
    bool late_move_pruning = true;
    bool reverse_futility = true;
    bool razoring = true;
    bool adaptive_null_move = true;
    bool internal_iterative_reduction = true;
    bool history_malus = true;
    bool pv_table_cutoffs = true;  // PV nodes cut on table entries, whatever "Complete PV" says
    bool aspiration = true;
    bool evaluation = true;  // evaluate_modern instead of the classic evaluation
    // With evaluation on: the network instead of the hand-written evaluate_modern.
    bool network_evaluation = true;
    bool time_use = true;  // Modern's clock rule (search/clock.h)
    // Margins and reductions by whether the static value rose.
    bool improving = true;
    // Moves that lose material by their exchange value skipped near the leaves.
    bool see_pruning = true;
    // Captures that cannot reach alpha skipped in quiescence.
    bool delta_pruning = true;
    // With time_use: the soft limit scaled also by the best root move's share
    // of the nodes. Off until its match concludes (+12.6 +/- 20.5 in 470 games).
    bool node_time = false;
    // Helper threads: each picks its next depth by how many threads already
    // search it, instead of every second one a ply deeper.
    bool helper_depths = true;
    // The answer from the thread with the deepest completed iteration (the
    // higher value at equal depth), not the main thread's alone.
    bool best_thread = true;
    // Quiet moves ordered by butterfly and continuation histories (gravity updates).
    bool continuation_history = true;
    // Captures ordered by victim and capture history, losing ones after the quiet moves.
    bool capture_history = true;
    // The static value corrected by the results of searches with the same pawns.
    bool correction_history = true;
    // Each key's table slots in one cache line (one memory fetch a probe).
    bool table_lines = true;
    // Decided positions: the hand-written evaluation beyond a network value
    // against king and pawns, no reverse futility beyond a window
    // (search/modern/constants.h).
    bool decisive_positions = true;
    // Late captures that lose material by their exchange value reduced as quiet moves are.
    bool reduce_losing_captures = true;
    // With correction_history: a second correction by the last move (its piece and destination).
    bool move_correction = true;
    // With correction_history: a correction per colour by where its pieces (not pawns) stand.
    bool piece_correction = true;
    // The move histories kept from one search to the next, as the table is
    // (emptied with it by "ucinewgame").
    bool keep_history = true;

    bool operator==(const ModernFeatures&) const = default;
};

// The search options as read at the start of a search; fixed while it runs.
// The defaults are the engine's own (a test holds them equal to the option
// table's); the shell's option rows bind to these fields.
struct SearchSettings {
    bool aspiration_search = false;
    int aspiration_window = 50;
    // PV nodes take no cut-off from the table, so that the whole line comes
    // from the search (Modern's "PV Table Cutoffs" overrides it).
    bool complete_pv = true;
    NullMoveMode null_move = NullMoveMode::FAIL_HIGH;
    int null_move_reduction = 3;
    bool pawn_push_extension = false;
    bool single_reply_extension = false;
    int checks_at_depth_zero = 1;  // checks_left for quiescence entered at depth 0
    int checks_below_null = 1;     // checks_left for the null move's own quiescence
    int multi_pv = 1;              // best lines searched and reported per iteration, 1 to MAX_MULTI_PV
    int move_overhead_ms = 50;     // kept in hand on every move by Modern's clock rule
    PlayingMode mode = PlayingMode::CLASSIC;
    ModernFeatures modern;
    // Modern's network, owned by whoever runs the search; null: the built-in one.
    const network::Network* network = nullptr;

    bool operator==(const SearchSettings&) const = default;
};

// The network a search with these settings evaluates with, or null if none.
const network::Network* search_network(const SearchSettings& settings);

// What commands run from the poll change during a search; the search resets
// it at its start and reads it after every poll.
struct SearchControl {
    bool stop_requested;
    bool time_limited;  // starts as the time plan says (from_start); "ponderhit" sets it
};

// The periodic check's own counters.
struct PollCounters {
    // Nodes counted before the one that runs the next check: that node takes
    // it below zero, so that the decrement's own sign is the test.
    int nodes_before_check;
    int check_period;
    double next_poll_time;      // elapsed seconds from which the next check polls
    double last_progress_time;  // elapsed seconds at the last progress lines
};

struct SearchStats {
    std::int64_t nodes;  // this thread's, live
    // As of the last refresh (search_update_stats), not live.
    std::int64_t all_nodes;  // every thread's: nodes plus the helpers' (what the reports show)
    double elapsed;          // seconds
    double nps;              // of all_nodes; 0 while elapsed is below one second
    double cpu_load;         // of the threads that search
    int all_tt_used;         // every thread's tt_used (the hashfull count)
};

// What a helper thread's search shares with the main thread while it runs:
// the main thread's signal to stop, and the helper's counts, published at its
// periodic checks and at its end. On a cache line of its own, so that one
// helper's publishing does not slow another.
struct alignas(64) HelperShare {
    // More search threads than processors: the helper gives its processor
    // back at every check, so that the main thread, which alone can end the
    // search, is not left waiting for one. Fixed before the thread starts.
    bool yields = false;
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> nodes{0};
    std::atomic<int> tt_used{0};
    // The deepest iteration the helper has completed in this search; its line
    // is then the helper record's completed line.
    std::atomic<int> depth_done{0};
};

// The best line the root has recorded; an abandoned iteration keeps it.
struct BestLine {
    int move;  // 0 = none
    int value;
    int bound;  // BOUND_UPPER, BOUND_LOWER or BOUND_EXACT; 0 before the first record
    int depth;  // iteration at which it was recorded
    Move pv[PV_SIZE];
};

struct Search;

// How a search talks to whoever runs it. Each call may be null (the bench
// and the tests pass none); all are made only at the root, between
// iterations or from the periodic check, never per node. The statistics are
// fresh when a report is called.
struct SearchHooks {
    void* context = nullptr;
    void (*iteration_start)(void* context, const Search& search, int depth) = nullptr;
    void (*iteration_done)(void* context, const Search& search, int depth) = nullptr;
    // A root move is started or re-searched (search.current_move).
    void (*current_move)(void* context, const Search& search) = nullptr;
    // The root recorded a new best line (search_line(search, search.line);
    // with one line, search.best). With several lines, also each line of a
    // finished iteration, best first.
    void (*best_line)(void* context, const Search& search) = nullptr;
    // At most once per PROGRESS_INTERVAL of search, from the periodic check.
    void (*progress)(void* context, const Search& search) = nullptr;
    // Runs the commands waiting on input; they may write search.control.
    void (*poll)(void* context, Search& search) = nullptr;
    // The clock has started and nothing is searched yet: work of the owner's
    // before a search (emptying or resizing the table) counts against the
    // move's time. The table is not in use.
    void (*started)(void* context, Search& search) = nullptr;
};

struct SearchWorker;

// The check a worker runs when its node countdown has run out, chosen once
// per thread: the main thread's reads the clock and the input, a helper's
// the main thread's stop signal. Sets abort_search when the search must end.
using PeriodicCheck = void (*)(SearchWorker& worker);

// What one thread's search owns: its boards and root list, its ordering
// tables, evaluation caches and accumulators, its statistics and its lines.
// The main thread's worker is the main search itself (Search below); each
// helper thread has one of its own.
struct SearchWorker {
    // The shared transposition table; set by the owner before the first
    // search, owned elsewhere.
    HashTable* tt = nullptr;
    PeriodicCheck periodic_check = nullptr;
    // A helper's link to the main thread; null in the main thread's worker.
    HelperShare* share = nullptr;
    // The main search this worker is; null in a helper's (which reports nothing).
    Search* main = nullptr;

    // Everything below is (re)set at the start of each search.
    SearchSettings settings;
    PollCounters poll;
    // The search is being abandoned: set by the periodic check, and every
    // search function returns at once on seeing it, storing and recording
    // nothing on the way up, so the driver keeps what the root had recorded.
    bool abort_search;
    bool iteration_done;  // the search is never abandoned before this is set

    Stopwatch stopwatch;
    SearchStats stats;
    int tt_used;  // table entries this search stamped with the new date (the hashfull count)
    // The greatest height a counted node reached in the current iteration
    // (Modern only: its reports show it as "seldepth").
    int seldepth;
    MoveList root_list;
    int current_move;
    int current_move_index;  // in root_list
    BestLine best;           // line 1: the best move and its line
    BestLine completed;      // a helper's: its line at the end of its deepest completed iteration
    // The line being searched or reported (0 with one line); lines past the
    // first live in the main search (more_lines).
    int line;
    // The legal root moves before any restriction ("searchmoves"): one of
    // them alone is a single reply. 0 for a root list set up by hand, whose
    // own count then decides.
    int root_legal_moves;
    OrderingTables ordering;
    EvalCache eval_cache;  // kept from search to search, like the engine's tables
    ModernEvalCache modern_eval_cache;
    // Modern's network evaluation: the network (null when the search does
    // not use one; set by the mode's prepare) and the sums along the path.
    const network::Network* network;
    network::AccumulatorStack accumulators;
    modern::Stack stack;                   // Modern's search stack, cleared at the start of each search
    modern::History history;               // Modern's history tables, cleared at the start of each search
    modern::CorrectionHistory correction;  // Modern's correction history, kept from search to search
    modern::EvalHash eval_hash;            // Modern's static values, kept from search to search

    // The position as it was when the search started; every iteration starts
    // from a fresh copy of it on the search board.
    Board root_board;
    Board board;
};

// The main search: worker 0 with what only the main thread has (the
// limits, the control that commands change, the hooks, the clock's plan,
// the MultiPV lines past the first and the pool of helper threads).
struct Search : SearchWorker {
    // The helper threads that search beside this one, or null (one thread).
    // Set by the owner, like tt.
    SearchThreads* threads = nullptr;
    // Everything below is (re)set by run_search.
    SearchHooks* hooks;
    SearchLimits limits;  // as given, except that a root with one legal move or none gets depth 1
    SearchControl control;
    TimePlan plan;  // the clock words of the limits under the settings' clock rule
    // With several lines (settings.multi_pv > 1): line i + 1 is searched on
    // root_list from entry i on, the entries before it holding the lines
    // found above it in this iteration. line_count is the lines of this search.
    int line_count;
    BestLine more_lines[MAX_MULTI_PV - 1];  // lines 2, 3, ...
};

// Clears a worker's results, statistics and counters before a search.
void worker_reset(SearchWorker& worker);
// Empties a worker's ordering tables, evaluation caches and search stack,
// as at start-up ("Clear Hash").
void worker_clear_tables(SearchWorker& worker);

// Line i (0 = the best) of a search.
inline BestLine& search_line(Search& search, int i) { return i == 0 ? search.best : search.more_lines[i - 1]; }
inline const BestLine& search_line(const Search& search, int i) {
    return i == 0 ? search.best : search.more_lines[i - 1];
}
// The line a worker's root is searching: a helper searches one line only.
inline BestLine& worker_line(SearchWorker& worker) {
    return worker.main != nullptr ? search_line(*worker.main, worker.line) : worker.best;
}

void stopwatch_start(Stopwatch& watch);
double stopwatch_elapsed(const Stopwatch& watch);
// Processor time per thread (of threads) over real time, at most 1.
double stopwatch_cpu_load(const Stopwatch& watch, int threads = 1);

// Counted at the entry of every root and verification node (main and
// quiescence nodes count with count_and_check).
inline void count_node(SearchWorker& worker) {
    worker.stats.nodes++;
    worker.poll.nodes_before_check--;
}

// The part of count_and_check past the countdown: the worker's periodic check.
bool node_check_due(SearchWorker& worker);

// Modern's nodes note their height for the reports' selective depth.
inline void note_height(SearchWorker& worker, int height) {
    if (height > worker.seldepth) worker.seldepth = height;
}

// Counts a main or quiescence node and runs the periodic check once the
// countdown has run out; the decrement is both count and test. True when
// the search is abandoned: from then on it is true at every node, which
// returns at once, uncounted.
inline bool count_and_check(SearchWorker& worker) {
    worker.stats.nodes++;
    if (--worker.poll.nodes_before_check >= 0) [[likely]]
        return false;
    return node_check_due(worker);
}
