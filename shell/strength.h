// The strength limit ("UCI_LimitStrength", "UCI_Elo"): a level turned into a
// node budget and a random choice among the best few root lines, and the
// search that plays it. Limited play always uses the Classic search and
// evaluation, whose strength does not move, so that a level keeps its
// calibration whatever "Playing Mode" says.
#pragma once

#include <cstdint>

#include "search/records.h"

struct Board;

inline constexpr int STRENGTH_ELO_MIN = 1320;
// Classic at full strength measures about 1850 at 10 s + 0.1 s on
// stockfish's UCI_Elo scale: the levels stop where the calibration does.
inline constexpr int STRENGTH_ELO_MAX = 1850;
inline constexpr int STRENGTH_MAX_LINES = 8;

// How one level plays.
struct StrengthLevel {
    std::int64_t nodes;  // the node budget of a move
    int lines;           // root lines searched to choose among, 1 to STRENGTH_MAX_LINES
    // The choice: a line below the best by d centipawns is taken with a
    // weight of exp(-d / temperature), and never when d exceeds the margin.
    int temperature;
    int margin;
};

// The level of an Elo (held inside STRENGTH_ELO_MIN..STRENGTH_ELO_MAX):
// interpolated between the calibrated anchors, the budget geometrically.
StrengthLevel strength_level(int elo);

// What "go" plays with: off, or a level and the seed of its choice.
struct StrengthPlay {
    bool on = false;
    StrengthLevel level{};
    std::uint64_t seed = 0;
};

// Read from the options. "Strength Seed" 0 draws a fresh seed for every
// move; another value makes each position's choice repeatable.
struct OptionStore;
StrengthPlay strength_from_options(const OptionStore& store, const Board& position);

// Classic's search and evaluation with the level's root lines, and the node
// budget on top of the limits "go" gave (a smaller "nodes" stays; the clock
// still applies).
void strength_apply(const StrengthPlay& play, SearchSettings& settings, SearchLimits& limits);

// The index of the line played among count lines sorted best first, for a
// uniform random number in [0, 1).
int strength_choose(const BestLine* lines, int count, const StrengthLevel& level, double uniform);

// Runs the search through hooks that keep its internal lines to themselves,
// then puts the chosen line in search.best and reports it as the one line.
// Input, stops and ponderhit reach the search as in an unlimited one.
void run_strength_search(Search& search, const Board& root, const SearchLimits& limits, const SearchSettings& settings,
                         SearchHooks& hooks, const StrengthPlay& play);
