// A UCI engine as the match tool drives it: handshake and options, new games,
// one search per call with its think time measured, and recovery after a fault.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tool/match/child_process.h"

struct EngineSpec {
    std::vector<std::string> command;  // the program and its arguments
    std::string name;                  // empty: the engine's own "id name"
    std::vector<std::pair<std::string, std::string>> options;
    // Sent like options but not checked against the "uci" reply: an
    // engine's unlisted developer options.
    std::vector<std::pair<std::string, std::string>> hidden_options;
};

// The last score and depth an engine reported during one search, from the
// side to move's point of view.
struct SearchReport {
    bool has_score = false;
    bool mate = false;  // value is then moves to mate, negative when being mated
    int value = 0;      // centipawns
    int depth = 0;
};

enum class GoStatus { BESTMOVE, TIMEOUT, CLOSED };

struct GoResult {
    GoStatus status = GoStatus::CLOSED;
    std::string bestmove;      // the move token exactly as sent
    long long elapsed_ms = 0;  // from writing "go" to reading "bestmove"
    SearchReport report;
};

struct UciEngine {
    EngineSpec spec;
    ChildProcess process;
    std::string id_name;
    std::string error;  // why the last start failed
};

inline constexpr int UCI_HANDSHAKE_MS = 10000;  // for "uciok" and "readyok"

// Starts the program, waits for "uciok", sets the options (each must be one
// the engine lists), and waits for "readyok". False with engine.error set.
bool uci_start(UciEngine& engine, const EngineSpec& spec);
// "ucinewgame" and the "isready" handshake.
bool uci_new_game(UciEngine& engine);
// Sends the position and the go command; waits up to limit_ms for "bestmove".
GoResult uci_go(UciEngine& engine, const std::string& position, const std::string& go, long long limit_ms);
// After a search that ran out of time: "stop", and the late "bestmove" read
// away. False when the engine does not come back in step (restart it then).
bool uci_recover(UciEngine& engine);
void uci_quit(UciEngine& engine);
// The name games are recorded under.
std::string uci_display_name(const UciEngine& engine);

// One "info" line's score and depth folded into the report (other lines leave it).
void uci_read_info(const std::string& line, SearchReport& report);
