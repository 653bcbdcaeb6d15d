// korvel-tool match: the command line, the schedule of games over worker
// threads, and the running report.
#pragma once

#include <string>
#include <vector>

#include "tool/match/match_game.h"
#include "tool/match/match_stats.h"
#include "tool/match/uci_engine.h"

struct MatchSettings {
    EngineSpec engines[2];
    GameSettings game;  // game.tc: the control of an engine without its own
    // An engine's own control (tc=... in its -engine words), for time odds.
    bool own_tc[2] = {false, false};
    TimeControl engine_tc[2];
    int games = 0;  // 0: every opening twice
    int concurrency = 1;
    std::string openings_path;
    unsigned seed = 0;         // 0: openings in file order; else a shuffle by this seed
    int random_plies = 0;      // random legal plies played after each opening
    bool swap_colours = true;  // each opening twice, colours reversed
    std::string pgn_path;
    std::string event = "Korvel match";
    bool sprt = false;
    SprtSettings sprt_settings;
    int report_every = 10;  // games between full reports
};

// Reads the arguments; false with *error on any mistake.
bool parse_match_arguments(int argc, char** argv, MatchSettings& settings, std::string* error);
// Plays the match and prints the report; the exit status.
int run_match(const MatchSettings& settings);
// The report block of a match result.
std::string match_report(const std::string& first, const std::string& second, const MatchCounts& counts,
                         const MatchSettings& settings);
