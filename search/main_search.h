// What only the main search does: its statistics over every thread, its
// periodic check (clock, input, limits), a helper's periodic check, and the
// node limit's scheduling.
#pragma once

struct Search;
struct SearchWorker;

// Clears the main search's results, control and counters, its worker's
// included, and makes it worker 0 (the main thread's periodic check).
void search_reset(Search& search);
// The statistics of the main search, the helpers' counts included.
void search_update_stats(Search& search);
// The main thread's periodic check: polls clock and input; sets
// abort_search when the search must end: on "stop" at any time, on the time
// or node limit once an iteration is complete, and past the first
// iteration's cut before that.
void main_periodic_check(SearchWorker& worker);
// A helper's: publishes its counts and stops when the main thread says so.
void helper_periodic_check(SearchWorker& worker);
// Brings the next periodic check forward to the node that reaches the node
// limit, if there is one; the node path itself never tests the limit.
void schedule_node_limit_check(Search& search);
