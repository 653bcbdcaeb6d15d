// The tuner of the modern evaluation's weights: the logistic fit of the
// evaluation to game results over precomputed sparse feature vectors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "eval/modern_params.h"

// One non-zero coefficient of a position's feature vector (1/MODERN_UNIT).
struct TuneFeature {
    std::uint16_t index;
    std::int16_t coef;
};

struct TunePosition {
    std::uint32_t first;  // into TuneData::features
    std::uint16_t count;
    float result;          // 1, 0.5 or 0 from White's point of view
    float opening_factor;  // the weight of an opening coefficient in White's value
    float endgame_factor;
};

struct TuneData {
    std::vector<TunePosition> positions;
    std::vector<TuneFeature> features;
};

// One "<FEN> | <result>" line: false (message in error) when it is not one.
bool parse_tune_line(const std::string& line, std::string& fen, float& result, std::string& error);

// Appends the feature vectors of the positions, traced under params, using
// up to `threads` threads.
void build_tune_data(const std::vector<std::string>& fens, const std::vector<float>& results,
                     const ModernParams& params, int threads, TuneData& data);

// White's value of a position under weights (as doubles, in centipawns).
double tune_eval(const TuneData& data, const TunePosition& p, const double* weights);
// Mean squared error of sigmoid(K * value) against the results, with
// sigmoid(x) = 1 / (1 + 10^(-x / 400)).
double tune_error(const TuneData& data, const double* weights, double k, int threads);
// The K that minimises the error for the given weights.
double tune_fit_k(const TuneData& data, const double* weights, int threads);
// The gradient of the error with respect to each weight (opening at 2i,
// endgame at 2i + 1).
void tune_gradient(const TuneData& data, const double* weights, double k, int threads, std::vector<double>& gradient);

struct TuneSettings {
    int epochs = 1000;
    double rate = 1.0;  // Adam step size, in centipawns
    double l2 = 0.0;    // weight of the squared distance from the starting weights in the error
    int threads = 1;
    int check_every = 50;      // epochs between two looks at the held-out error
    bool report = false;       // print the error as it falls
    std::vector<bool> frozen;  // by weight (2i opening, 2i + 1 endgame): kept as they start; empty = none
};

// Marks the weights of every group whose name starts with one of the
// comma-separated prefixes as frozen; false if a prefix names no group.
bool tune_freeze_groups(const std::string& prefixes, std::vector<bool>& frozen);

// The error plus the pull toward the starting weights that Adam minimises.
double tune_objective(const TuneData& data, const std::vector<double>& weights, const std::vector<double>& start,
                      double k, const TuneSettings& settings);

// Adam over the whole data set each epoch; weights are updated in place.
// With held-out positions, the weights kept are those with the lowest
// held-out error seen (checked every settings.check_every epochs): the fit
// stops improving there, whatever the training error does.
void tune_adam(const TuneData& data, std::vector<double>& weights, double k, const TuneSettings& settings,
               const TuneData* held_out = nullptr);

// Reads the weights of a source in the writer's format (group by group, by
// name, so a file from an older layout fills the groups it has); groups it
// lacks keep their values in weights. False, with a message, on a group of
// the wrong size, an unknown group or an unreadable line.
bool read_weights_source(const std::string& text, std::vector<double>& weights, std::string& error);

// The C++ source of eval/modern_weights.cpp for a weight set (rounded).
std::string modern_weights_source(const std::vector<double>& weights, const std::string& note);
