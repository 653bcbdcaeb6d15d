// The network's trainer: the float model of the engine's network, its fit to
// self-play positions by Adam over many threads, and its export into the
// engine's integer format.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tool/nnue/network_file.h"
#include "tool/nnue/training_data.h"

// The float parameters in one flat array, in the file's order: feature
// weights [buckets * INPUTS][HIDDEN], feature biases [HIDDEN], output weights
// [OUTPUT_BUCKETS][2 * HIDDEN], output biases [OUTPUT_BUCKETS]. A first-layer
// value 1.0 is QA in the engine, an output weight 1.0 is QB, the output 1.0 is
// SCALE centipawns. These are the places for one king bucket (layouts 0 and
// 1); float_offsets gives them for any layout.
namespace float_layout {
inline constexpr int FEATURE_WEIGHTS = 0;
inline constexpr int FEATURE_BIASES = FEATURE_WEIGHTS + network::INPUTS * network::HIDDEN;
inline constexpr int OUTPUT_WEIGHTS = FEATURE_BIASES + network::HIDDEN;
inline constexpr int OUTPUT_BIASES = OUTPUT_WEIGHTS + network::OUTPUT_BUCKETS * 2 * network::HIDDEN;
inline constexpr int SIZE = OUTPUT_BIASES + network::OUTPUT_BUCKETS;
}  // namespace float_layout

struct FloatOffsets {
    int feature_weights, feature_biases, output_weights, output_biases, size;
};

constexpr FloatOffsets float_offsets(int layout) {
    const int biases = network::KING_LAYOUTS[layout].buckets * network::INPUTS * network::HIDDEN;
    const int outputs = biases + network::HIDDEN;
    const int output_biases = outputs + network::OUTPUT_BUCKETS * 2 * network::HIDDEN;
    return {0, biases, outputs, output_biases, output_biases + network::OUTPUT_BUCKETS};
}
static_assert(float_offsets(0).size == float_layout::SIZE && float_offsets(1).size == float_layout::SIZE);

// The bound on every weight and first-layer bias: rounded to QA or QB it stays
// within 127 * QB / QB = 127 for the output and 505 for the first layer, so a
// clamped value times an output weight fits 16 bits and 32 features and a
// bias fit a 16-bit sum.
inline constexpr float WEIGHT_LIMIT = 1.98f;
// Centipawns of the sigmoid's unit in the loss.
inline constexpr float LOSS_SCALE_CP = 400.0f;

struct FloatNetwork {
    std::vector<float> params;  // float_offsets(layout).size
    int layout = 0;             // the king layout's id
};

FloatNetwork float_network_random(std::uint64_t seed, int layout = 0);
QuantisedNetwork quantise_network(const FloatNetwork& net);
FloatNetwork dequantise_network(const QuantisedNetwork& net);
// Centipawns from the side to move's point of view, in float.
float float_network_value(const FloatNetwork& net, const TrainingPosition& position);

// The squared error of one position against its target; adds its gradient
// (float_offsets(net.layout).size entries) to grad.
float network_sample_gradient(const FloatNetwork& net, const TrainingPosition& position, double wdl,
                              std::vector<float>& grad, double scale_cp = LOSS_SCALE_CP);

// The float state file: "KVNF", the parameter count, the parameters (layout
// 0); or "KVNL", the layout id, the parameter count, the parameters.
bool write_float_state(const std::string& path, const FloatNetwork& net, std::string& error);
bool read_float_state(const std::string& path, FloatNetwork& net, std::string& error);
// A network file (dequantised) or a float state, by its first bytes.
bool read_start_network(const std::string& path, FloatNetwork& net, std::string& error);

struct TrainSettings {
    int epochs = 20;
    int batch = 8192;
    double learning_rate = 0.004;
    double final_rate_fraction = 0.02;  // cosine decay from the rate to this share of it
    double wdl = 0.15;                  // share of the game result in the target (0.3 lost 140 Elo to 0.15)
    // Centipawns per unit of the sigmoid that turns scores (the search's and
    // the network's) into expected results; 0: fitted to the data's results,
    // so that the result's share does not stretch or shrink the network's scale.
    double scale_cp = 0;
    int quantised_epochs = 1;  // the last epochs train through the stored (rounded) weights
    int threads = 1;
    double validation_percent = 2.0;
    std::string checkpoint_dir;  // empty: no checkpoints
    std::uint64_t seed = 1;
    // Each thread's share of a batch fixed in advance: the same network from
    // the same data, seed and thread count, at the cost of threads waiting for
    // each other when the machine is busy with other work.
    bool deterministic = false;
};

struct EpochRecord {
    int epoch;
    double train_loss;
    double validation_loss;  // of the weights as stored, rounded to the file's integers
    double seconds;
    double positions_per_second;
};

struct TrainResult {
    FloatNetwork best;  // the parameters of the epoch whose stored weights have the lowest held-out loss
    int best_epoch = 0;
    std::vector<EpochRecord> epochs;
    std::size_t train_positions = 0;
    std::size_t validation_positions = 0;
    std::size_t skipped_positions = 0;  // records that hold no position (bad counts or codes)
    double scale_cp = LOSS_SCALE_CP;    // the sigmoid's scale the training used
    double seconds = 0;
    std::vector<std::uint32_t> validation;  // indices into the data
};

// Whether the record at this index of the data is held out: by runs of
// VALIDATION_RUN records, as a data file holds each game's positions one
// after another, so that the held-out positions come from games the training
// did not see (neighbours in one game share their result and nearly their
// position: held out one by one they only measure memory).
inline constexpr std::size_t VALIDATION_RUN = 256;
bool is_validation_record(std::size_t index, double percent);
// Whether a record holds a position the trainer can use.
bool training_position_usable(const TrainingPosition& position);

// The mean loss of the network over the records at the indices.
double network_loss(const FloatNetwork& net, const std::vector<TrainingPosition>& data,
                    const std::vector<std::uint32_t>& indices, double wdl, int threads,
                    double scale_cp = LOSS_SCALE_CP);
// The sigmoid scale (centipawns) under which the records' search scores best
// predict their games' results (least squares), over the records at the indices.
double fit_result_scale(const std::vector<TrainingPosition>& data, const std::vector<std::uint32_t>& indices);

// Trains from start; log gets a line per epoch (nullptr: silent).
TrainResult train_network(const std::vector<TrainingPosition>& data, const TrainSettings& settings,
                          const FloatNetwork& start, std::FILE* log);

struct AgreementReport {
    std::size_t positions = 0;
    double max_difference = 0;  // centipawns, float model against the integer value
    double mean_difference = 0;
    std::size_t overflows = 0;  // positions whose integer sums left their width
};

AgreementReport compare_float_and_integer(const FloatNetwork& net, const QuantisedNetwork& quantised,
                                          const std::vector<TrainingPosition>& data,
                                          const std::vector<std::uint32_t>& indices, std::size_t limit);

// Reads whole files of records; false with the reason when one cannot be read
// or is not a whole number of records.
bool read_training_files(const std::vector<std::string>& paths, std::vector<TrainingPosition>& data,
                         std::string& error);
