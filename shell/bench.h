// The bench: fixed positions searched to one depth, for korvel-tool and for
// the engine's own "korvel bench" (the form testing frameworks run).
#pragma once

inline constexpr int BENCH_DEFAULT_DEPTH = 7;

// Runs the bench with the words after "bench": a depth (1 to the deepest
// iteration), then a number of search threads (default 1), and a playing
// mode ("classic" or "modern") and options ("NAME=VALUE", as "setoption"
// sets them; an unknown name is refused) anywhere among them. Prints one line per
// position and the totals; with the engine's summary, one last line
// "<nodes> nodes <nps> nps". With one thread the node total is the search's
// signature in that mode; with more, the time is the time to reach the depth
// and the nodes are every thread's, different from run to run. An unusable
// depth or thread count is reported on standard error under the program's
// name. Returns the exit status.
int run_bench(int word_count, char** words, const char* program, bool engine_summary);
