// The "go", "stop" and "ponderhit" commands: a "go" line read into its
// parameters, the parameters turned into search limits, and the protocol
// states that hold a finished search's best move back.
#pragma once

#include <cstdint>

#include "search/records.h"

struct Engine;

// What a "go" line says, as written; -1 (or false) where a word is absent.
// Times in seconds; a clock given as negative reads as 0, no time left.
struct GoParameters {
    double binc = -1.0, btime = -1.0, winc = -1.0, wtime = -1.0, movetime = -1.0;
    int depth = -1, mate = -1, movestogo = -1;
    std::int64_t nodes = -1;
    bool infinite = false, ponder = false;
    bool has_nodes = false;  // "nodes" was given (any count, negative ones included)
    // A keyword that takes an argument ended the line; the rest is as read so far.
    bool missing_argument = false;
};

// Reads a "go" line (the first word is "go" itself); no side effects.
GoParameters parse_go_line(const char* line);
// The limits for the side to move (WHITE or BLACK). An infinite or ponder
// search has its time limit computed but switched off, for a later "ponderhit".
SearchLimits go_limits(const GoParameters& params, int side);
// The time rule: one share of the own remaining time (seconds) with a
// reserve kept, as a hard limit in seconds, never below 0.
double go_time_limit(double time, double inc, int movestogo);

// The commands. "go" runs the whole search and then sends or holds its best move.
void go_command(Engine& engine, const char* line);
void stop_command(Engine& engine);
void ponderhit_command(Engine& engine);
