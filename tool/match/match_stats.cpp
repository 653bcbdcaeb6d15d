// Elo estimates, error bars and the sequential test of a match.
#include "tool/match/match_stats.h"

#include <cmath>

namespace {

constexpr double PSEUDO_COUNT = 1e-3;
// Entry i belongs to pairs[i]: a pair worth i/2 points scores i/4 per game, which keeps pair
// results on the same scale as single games.
constexpr double PAIR_VALUES[5] = {0, 0.25, 0.5, 0.75, 1};
constexpr double GAME_VALUES[3] = {0, 0.5, 1};

// Mean and variance of one sample drawn from the counts.
EloEstimate estimate(const double* values, const double* counts, int outcome_count) {
    EloEstimate e;
    double n = 0, sum = 0;
    for (int i = 0; i < outcome_count; i++) {
        n += counts[i];
        sum += counts[i] * values[i];
    }
    if (n <= 0) return e;
    const double mean = sum / n;
    double variance = 0;
    for (int i = 0; i < outcome_count; i++) variance += counts[i] * (values[i] - mean) * (values[i] - mean);
    variance /= n;
    // For 120 wins, 200 draws and 80 losses: 1.96 * sqrt(0.1225 / 400) = 0.034.
    const double error = Z_95 * std::sqrt(variance / n);
    e.score = mean;
    e.elo = elo_from_score(mean);
    // The interval is symmetric in score, not in Elo: 0.55 ± 0.034 becomes 10.9 to 59.1 around
    // 34.9. An end at or past 0 or 1 turns infinite.
    e.low = elo_from_score(mean - error);
    e.high = elo_from_score(mean + error);
    e.valid = variance > 0;
    return e;
}

// The distribution over the values with the given mean that lies closest to
// the observed frequencies f: p_i = f_i / (1 + theta (v_i - mean)), with theta
// found by bisection (the mean of p falls as theta grows).
void fit_mean(const double* values, const double* f, int outcome_count, double mean, double* p) {
    double lo = -1e9, hi = 1e9;
    for (int i = 0; i < outcome_count; i++) {
        const double d = values[i] - mean;
        // Every denominator 1 + theta * d must stay positive, which bounds theta on both sides.
        // With pair values and mean 0.5, d runs from -0.5 to 0.5 and theta lies between -2 and 2.
        if (d > 0) lo = std::fmax(lo, -1 / d);
        if (d < 0) hi = std::fmin(hi, -1 / d);
    }
    for (int step = 0; step < 200; step++) {
        const double theta = (lo + hi) / 2;
        double g = 0;
        for (int i = 0; i < outcome_count; i++) {
            const double d = values[i] - mean;
            // g is the mean of p less the wanted mean, so a positive g calls for a larger theta.
            g += f[i] * d / (1 + theta * d);
        }
        (g > 0 ? lo : hi) = theta;
    }
    const double theta = (lo + hi) / 2;
    // No scaling is needed: once g is zero, the p_i sum to 1 like the f_i.
    for (int i = 0; i < outcome_count; i++) p[i] = f[i] / (1 + theta * (values[i] - mean));
}

SprtState sprt_state(const double* values, const double* counts, int outcome_count, const SprtSettings& settings) {
    SprtState s;
    // The bounds are set before the check for games, so an empty match still reports them, with
    // verdict 0.
    s.lower = std::log(settings.beta / (1 - settings.alpha));
    s.upper = std::log((1 - settings.beta) / settings.alpha);
    double n = 0;
    for (int i = 0; i < outcome_count; i++) n += counts[i];
    if (n <= 0) return s;
    s.llr = sprt_llr(values, counts, outcome_count, settings.elo0, settings.elo1);
    s.verdict = s.llr >= s.upper ? 1 : s.llr <= s.lower ? -1 : 0;
    return s;
}

}  // namespace

void tally_game(MatchTally& tally, int game_number, double points, bool paired) {
    MatchCounts& c = tally.counts;
    // Exact comparison works because 0, 0.5 and 1 have exact binary forms.
    if (points == 1) c.wins++;
    if (points == 0.5) c.draws++;
    if (points == 0) c.losses++;
    if (!paired) return;
    // Numbers count from 0. Each game may be tallied only once, since a repeated number would pass
    // for its partner.
    const int pair = game_number / 2;
    auto half = tally.half_pairs.find(pair);
    if (half == tally.half_pairs.end()) {
        tally.half_pairs[pair] = points;
    } else {
        // A win and a draw give 2 * 1.5 = 3, hence pairs[3]. Erasing the entry leaves only pairs
        // still waiting for a game.
        c.pairs[static_cast<int>(std::lround(2 * (half->second + points)))]++;
        tally.half_pairs.erase(half);
    }
}

double elo_from_score(double score) {
    // The limits also catch interval ends outside 0 to 1, where the logarithm has no finite value.
    if (score <= 0) return -INFINITY;
    if (score >= 1) return INFINITY;
    return -400 * std::log10(1 / score - 1);
}

double score_from_elo(double elo) { return 1 / (1 + std::pow(10, -elo / 400)); }

EloEstimate elo_trinomial(const MatchCounts& c) {
    // The order must match GAME_VALUES: loss, draw, win.
    const double counts[3] = {double(c.losses), double(c.draws), double(c.wins)};
    return estimate(GAME_VALUES, counts, 3);
}

EloEstimate elo_pentanomial(const MatchCounts& c) {
    double counts[5];
    for (int i = 0; i < 5; i++) counts[i] = c.pairs[i];
    return estimate(PAIR_VALUES, counts, 5);
}

double likelihood_of_superiority(const MatchCounts& c) {
    if (c.wins + c.losses == 0) return 0.5;
    // The normal approximation: 120 wins to 80 losses gives erf(40 / sqrt(400)) = erf(2), so
    // 0.9977.
    return 0.5 * (1 + std::erf((c.wins - c.losses) / std::sqrt(2.0 * (c.wins + c.losses))));
}

double sprt_llr(const double* values, const double* counts, int outcome_count, double elo0, double elo1) {
    constexpr int MAX_OUTCOMES = 8;
    double n = 0, f[MAX_OUTCOMES], p0[MAX_OUTCOMES], p1[MAX_OUTCOMES];
    for (int i = 0; i < outcome_count; i++) n += counts[i];
    if (n <= 0 || outcome_count > MAX_OUTCOMES) return 0;
    double total = 0;
    for (int i = 0; i < outcome_count; i++) total += counts[i] + PSEUDO_COUNT;
    // The pseudo-count makes every frequency positive, and dividing by the enlarged total keeps
    // their sum at 1.
    for (int i = 0; i < outcome_count; i++) f[i] = (counts[i] + PSEUDO_COUNT) / total;
    fit_mean(values, f, outcome_count, score_from_elo(elo0), p0);
    fit_mean(values, f, outcome_count, score_from_elo(elo1), p1);
    double llr = 0;
    for (int i = 0; i < outcome_count; i++) llr += f[i] * std::log(p1[i] / p0[i]);
    // The sum is the mean per sample; it is scaled by the real count, without the pseudo-counts.
    return n * llr;
}

SprtState sprt_pentanomial(const MatchCounts& c, const SprtSettings& settings) {
    double counts[5];
    for (int i = 0; i < 5; i++) counts[i] = c.pairs[i];
    return sprt_state(PAIR_VALUES, counts, 5, settings);
}

SprtState sprt_trinomial(const MatchCounts& c, const SprtSettings& settings) {
    const double counts[3] = {double(c.losses), double(c.draws), double(c.wins)};
    return sprt_state(GAME_VALUES, counts, 3, settings);
}
