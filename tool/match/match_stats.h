// Match statistics: Elo from a score, error bars from the trinomial (per game)
// or pentanomial (per pair of games with colours reversed) variance, the
// likelihood of superiority, and the sequential probability ratio test.
#pragma once

#include <array>
#include <map>

// Counts from the first engine's point of view.
struct MatchCounts {
    int wins = 0, draws = 0, losses = 0;
    // Game pairs by the first engine's points from both games: 0, 0.5, 1, 1.5, 2.
    std::array<int, 5> pairs{};
};

// The counts as games finish, in any order. Games 2k and 2k+1 form a pair
// (one opening, colours reversed); a pair counts once both have finished.
struct MatchTally {
    MatchCounts counts;
    std::map<int, double> half_pairs;  // pair number -> points of its game that finished first
};

// One finished game: the first engine's points (0, 0.5 or 1).
void tally_game(MatchTally& tally, int game_number, double points, bool paired);

struct EloEstimate {
    double score = 0.5;  // mean points per game
    double elo = 0;
    double low = 0, high = 0;  // the 95% interval
    bool valid = false;        // false without games or variance
};

inline constexpr double Z_95 = 1.959963984540054;

// Logistic Elo: a score of s means a difference of -400 log10(1/s - 1).
double elo_from_score(double score);
double score_from_elo(double elo);
EloEstimate elo_trinomial(const MatchCounts& counts);
EloEstimate elo_pentanomial(const MatchCounts& counts);
// Likelihood of superiority from wins and losses (draws carry no information).
double likelihood_of_superiority(const MatchCounts& counts);

struct SprtSettings {
    double elo0 = 0, elo1 = 10;  // logistic Elo of the two hypotheses
    double alpha = 0.05, beta = 0.05;
};

struct SprtState {
    double llr = 0;
    double lower = 0, upper = 0;  // log(beta / (1 - alpha)), log((1 - beta) / alpha)
    int verdict = 0;              // -1: H0 accepted (below lower), +1: H1 accepted, 0: go on
};

// The log-likelihood ratio of H1 (score of elo1) over H0 (score of elo0) for
// results drawn from a few outcome values: each hypothesis' likelihood is the
// largest that any distribution over those values with the hypothesis' mean
// gives the observed frequencies (the generalised SPRT). A tiny pseudo-count
// on every value keeps the ratio finite while the sample has one value only.
double sprt_llr(const double* values, const double* counts, int outcome_count, double elo0, double elo1);
// The test on the game pairs (pentanomial), as large testing frameworks run it.
SprtState sprt_pentanomial(const MatchCounts& counts, const SprtSettings& settings);
// The same on single games (trinomial), for matches whose games are not paired.
SprtState sprt_trinomial(const MatchCounts& counts, const SprtSettings& settings);
