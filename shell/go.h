// The "go", "stop" and "ponderhit" commands: a "go" line read into its
// parameters, the parameters turned into search limits, and the protocol
// states that hold a finished search's best move back.
#pragma once

#include <cstdint>

#include "search/records.h"

struct Board;
struct Engine;

inline constexpr int GO_MAX_SEARCH_MOVES = 256;  // move words kept after "searchmoves"; more are ignored
inline constexpr int GO_MOVE_TEXT_SIZE = 6;      // "e7e8q" and its terminator

// What a "go" line says, as written; -1 (or false) where a word is absent.
// Times in seconds; a clock given as negative reads as 0, no time left, and
// so does a negative "depth", "mate" or "movetime": one iteration.
struct GoParameters {
    double binc = -1.0, btime = -1.0, winc = -1.0, wtime = -1.0, movetime = -1.0;
    int depth = -1, mate = -1, movestogo = -1;
    std::int64_t nodes = -1;
    bool infinite = false, ponder = false;
    bool has_nodes = false;  // "nodes" was given (any count, negative ones included)
    // The words after "searchmoves", up to the next keyword, that are short
    // enough to be moves; not yet checked against a position.
    int searchmove_count = 0;
    char searchmoves[GO_MAX_SEARCH_MOVES][GO_MOVE_TEXT_SIZE] = {};
    // A keyword that takes an argument ended the line; the rest is as read so far.
    bool missing_argument = false;
};

// Reads a "go" line (the first word is "go" itself); no side effects.
GoParameters parse_go_line(const char* line);
// The limits a "go" line sets: depth, nodes and the clock words as given
// (the search's clock turns those into its time plan).
SearchLimits go_limits(const GoParameters& params);
// The "searchmoves" words that are legal moves in the position, each once,
// as the root moves the search is restricted to; none leaves every move. The
// moves are tried on scratch, a copy of the position; the position itself
// is left as it is, byte for byte.
void go_root_moves(const GoParameters& params, const Board& position, Board& scratch, SearchLimits& limits);
// The commands. "go" runs the whole search and then sends or holds its best move.
void go_command(Engine& engine, const char* line);
void stop_command(Engine& engine);
// The tables as the next search wants them: emptied after a "Clear Hash"
// during a search, resized after a "Hash" change. Called once the move's
// clock runs, so that the time it takes is the move's.
void go_prepare_tables(Engine& engine);
// "Clear Hash": the tables emptied now, or, during a search, when the next "go" starts.
void clear_hash_command(Engine& engine);
void ponderhit_command(Engine& engine);
