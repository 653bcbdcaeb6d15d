// The network's trainer. Each thread takes its share of a batch, runs the
// float network forward and back on each position (the first layer's
// gradient only on the rows of the position's pieces) into its own gradient
// buffer; then each thread sums one slice of the parameters over the buffers
// and applies Adam to it. The records stay packed in memory and are decoded
// as they are used.
#include "tool/nnue/trainer.h"

#include <atomic>
#include <barrier>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

namespace {

using namespace network;

constexpr float BIAS_LIMIT = 100.0f;  // output biases: far inside 32 bits once times QA * QB
constexpr double ADAM_BETA1 = 0.9;
constexpr double ADAM_BETA2 = 0.999;
// Keeps the update's divisor above zero for a parameter that has never had a gradient, where the
// second moment is still 0.
constexpr double ADAM_EPSILON = 1e-8;
constexpr std::size_t SAMPLE_CHUNK = 64;   // positions a thread takes at a time
constexpr int UPDATE_SLICE = 16 * HIDDEN;  // parameters a thread updates at a time, whole rows
constexpr std::size_t PREFETCH_AHEAD = 4;  // records fetched ahead of their use
constexpr int SUM_BLOCK = 64;              // first-layer sums added up at a time
constexpr int LANES = 16;                  // partial sums of the output's dot product
// The loops over a sum step by LANES or SUM_BLOCK and have no tail for leftovers, so a HIDDEN that
// is not a multiple would make them run past the end of the row.
static_assert(HIDDEN % LANES == 0 && HIDDEN % SUM_BLOCK == 0);
// No slice holds part of a row, whatever the bucket count.
static_assert(float_layout::FEATURE_BIASES % UPDATE_SLICE == 0 && (INPUTS * HIDDEN) % UPDATE_SLICE == 0);

// One decoded position, reused from record to record. Only the first count entries of each view
// are valid; whatever an earlier position left behind them stays there, so every loop over
// features must stop at count.
struct Sample {
    std::uint16_t features[2][32];  // [0] the side to move's view, [1] the other's
    int count;
    int bucket;
    float target;
    float to_loss;  // the output's unit in the sigmoid's units
};

// The scale of a parameter in the file, by its place in the flat array.
double stored_scale(const FloatOffsets& o, int index) {
    // The flat array runs first-layer weights, first-layer biases, output weights, output biases,
    // so two comparisons are enough. An output bias is added to products of an activation in QA
    // units and a weight in QB units, hence the product of both scales.
    return index < o.output_weights ? QA : (index < o.output_biases ? QB : double(QA) * QB);
}

// A parameter as the file stores it and as the trainer reads it back.
std::int32_t stored_integer(const FloatOffsets& o, float w, int index) {
    // The product is taken in double, because an output bias times QA * QB can need more digits
    // than a float holds. llround rounds halves away from zero, so positive and negative weights
    // round symmetrically.
    return static_cast<std::int32_t>(std::llround(static_cast<double>(w) * stored_scale(o, index)));
}
float stored_float(const FloatOffsets& o, std::int32_t q, int index) {
    return static_cast<float>(q / stored_scale(o, index));
}
// Snaps a float weight to the nearest value the file can hold, by the same rounding
// quantise_network uses. Training through this therefore sees the weights that will be written.
float as_stored(const FloatOffsets& o, float w, int index) {
    return stored_float(o, stored_integer(o, w, index), index);
}

// Maps a score in units of the loss scale to an expected result between 0 and 1: 0 gives 0.5, and
// sigmoid(-x) is 1 - sigmoid(x), which fits a score seen from the other side.
float sigmoid(float x) { return 1.0f / (1.0f + std::exp(-x)); }

// Turns a packed record into row numbers for both views and a training target. The position must
// have passed training_position_usable, since the arrays here and in Sample hold 32 pieces and
// nothing is checked again. The Sample is overwritten, so one can serve a whole loop.
void decode(int king_layout, const TrainingPosition& position, float wdl, float scale_cp, Sample& sample) {
    PlacedPiece pieces[32];
    const int count = training_pieces(position, pieces);
    const int us = position.side, them = 1 - position.side;
    // Each side's rows depend on where its own king stands, so the two views need separate king
    // lookups before any piece can be placed.
    const KingView our_king = training_king_view(king_layout, pieces, count, us);
    const KingView their_king = training_king_view(king_layout, pieces, count, them);
    for (int p = 0; p < count; p++) {
        sample.features[0][p] =
            static_cast<std::uint16_t>(feature_row(our_king, us, pieces[p].colour, pieces[p].kind, pieces[p].square));
        sample.features[1][p] = static_cast<std::uint16_t>(
            feature_row(their_king, them, pieces[p].colour, pieces[p].kind, pieces[p].square));
    }
    sample.count = count;
    sample.bucket = output_bucket(count);
    // The record holds the result from White's side as 0, 1 or 2, and the network speaks for the
    // side to move. With result 2 and side 1, white_result is 1.0 and the mover's result becomes
    // 0.0.
    const float white_result = position.result * 0.5f;
    const float result = position.side == 0 ? white_result : 1.0f - white_result;
    // wdl blends the game's result with the recorded score: 1 trains on results alone, 0 on scores
    // alone. The score is not flipped, so it counts as the side to move's. For a won game with
    // score 0 and wdl 0.25 the target is 0.25 * 1 + 0.75 * 0.5 = 0.625.
    sample.target = wdl * result + (1.0f - wdl) * sigmoid(position.score / scale_cp);
    // out * SCALE is the network's score in centipawns, and dividing by scale_cp gives the
    // sigmoid's argument. Folding both into one factor lets the gradient use the same number.
    sample.to_loss = SCALE / scale_cp;
}

// One row into a sum, for the gradient's rows.
[[gnu::always_inline]] inline void add_row(float* __restrict sum, const float* __restrict row) {
    for (int i = 0; i < HIDDEN; i++) sum[i] += row[i];
}

// Sixteen floats, which the compiler maps onto whatever vector registers the
// function's target has; written out because it would not vectorise the sum
// over rows by itself.
typedef float Vec __attribute__((vector_size(64)));
// 64 bytes of 4-byte floats. SUM_BLOCK of 64 floats then takes four such vectors, few enough to
// stay in registers through the loop over rows.
constexpr int VEC_FLOATS = 16;
constexpr int SUM_VECS = SUM_BLOCK / VEC_FLOATS;

// The two first-layer sums and the output, in the network's units.
[[gnu::always_inline]] inline float forward(const float* __restrict params, const FloatOffsets& o, const Sample& s,
                                            float (*__restrict acc)[HIDDEN]) {
    const float* biases = params + o.feature_biases;
    // A block of each sum stays in registers while every row adds to it.
    for (int v = 0; v < 2; v++) {
        for (int block = 0; block < HIDDEN; block += SUM_BLOCK) {
            Vec sum[SUM_VECS];
            // Copied with memcpy because the parameters live in an ordinary float vector, whose
            // start need not have the 64-byte alignment that a Vec load would assume.
            __builtin_memcpy(sum, biases + block, sizeof sum);
            for (int f = 0; f < s.count; f++) {
                // A row number times HIDDEN is the row's offset in the flat array, and block picks
                // the same stretch of every row. The rows are thus walked once per block rather
                // than once per sum.
                const float* row = params + o.feature_weights + s.features[v][f] * HIDDEN + block;
                Vec add[SUM_VECS];
                __builtin_memcpy(add, row, sizeof add);
                for (int k = 0; k < SUM_VECS; k++) sum[k] += add[k];
            }
            __builtin_memcpy(acc[v] + block, sum, sizeof sum);
        }
    }
    // Each output bucket has its own 2 * HIDDEN weights, the side to move's half first. Swapping
    // the halves would exchange the two players.
    const float* weights = params + o.output_weights + s.bucket * 2 * HIDDEN;
    // Floating-point addition may not be reordered by the compiler under standard rules, so a
    // single running sum would stay scalar. Sixteen independent sums, joined at the end, allow the
    // loop to use vector registers and fix the order of the additions.
    float partial[LANES] = {};
    for (int v = 0; v < 2; v++) {
        for (int i = 0; i < HIDDEN; i += LANES) {
            for (int j = 0; j < LANES; j++) {
                float c = acc[v][i + j];
                // The activation is the sum clipped to [0, 1] and then squared: 0.5 gives 0.25,
                // -0.3 gives 0 and 1.7 gives 1.
                c = c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
                partial[j] += c * c * weights[v * HIDDEN + i + j];
            }
        }
    }
    float out = params[o.output_biases + s.bucket];
    for (int j = 0; j < LANES; j++) out += partial[j];
    return out;
}

// The clones let the loader pick the widest instruction set the machine has. forward and add_row
// must stay always inlined: as separate functions they would be compiled for the default target
// only, and the clones would gain nothing.
[[gnu::target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")]] float forward_only(const float* params,
                                                                                         const FloatOffsets& o,
                                                                                         const Sample& s) {
    alignas(64) float acc[2][HIDDEN];
    return forward(params, o, s, acc);
}

// Adds the position's gradient of its squared error to grad; returns the error.
[[gnu::target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")]] float train_sample(const float* __restrict params,
                                                                                         float* __restrict grad,
                                                                                         const FloatOffsets& o,
                                                                                         const Sample& s) {
    alignas(64) float acc[2][HIDDEN];
    alignas(64) float dacc[2][HIDDEN];
    const float out = forward(params, o, s, acc);
    // The loss compares expected results, not centipawns, so an error between two clearly won
    // scores costs far less than the same gap near equality.
    const float p = sigmoid(out * s.to_loss);
    const float error = p - s.target;
    // The chain rule from the squared error back to the raw output: 2 * error from the square, p *
    // (1 - p) from the sigmoid, to_loss from the scaling. With p 0.5, target 1 and to_loss 1, g is
    // 2 * -0.5 * 0.25 = -0.25, and a step against it raises the output.
    const float g = 2.0f * error * p * (1.0f - p) * s.to_loss;

    const float* weights = params + o.output_weights + s.bucket * 2 * HIDDEN;
    float* weight_grad = grad + o.output_weights + s.bucket * 2 * HIDDEN;
    // The output bias enters the output with factor 1, so its gradient is g itself.
    grad[o.output_biases + s.bucket] += g;
    for (int v = 0; v < 2; v++) {
        for (int i = 0; i < HIDDEN; i++) {
            const float x = acc[v][i];
            const float c = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
            // Adds to what earlier positions left, as do all writes to grad here. The buffer must
            // be zero when a batch begins, which the update phase of train_network sees to.
            weight_grad[v * HIDDEN + i] += g * c * c;
            // d(c^2)/dx = 2c inside (0, 1), 0 where clipped.
            dacc[v][i] = x < 1.0f ? 2.0f * g * weights[v * HIDDEN + i] * c : 0.0f;
        }
    }
    float* bias_grad = grad + o.feature_biases;
    // Both views start from the same bias vector, so its gradient is the sum of the two. The rows
    // below are shared in the same way, and a row present in both views receives both
    // contributions.
    for (int i = 0; i < HIDDEN; i++) bias_grad[i] += dacc[0][i] + dacc[1][i];
    for (int v = 0; v < 2; v++) {
        for (int f = 0; f < s.count; f++) {
            add_row(grad + o.feature_weights + s.features[v][f] * HIDDEN, dacc[v]);
        }
    }
    // Returns the error before any update, so summing it over an epoch gives the training loss
    // without a second forward pass.
    return error * error;
}

// Runs work(begin, end, thread) over [0, count) in even chunks.
template <typename Work>
void in_parallel(std::size_t count, int threads, Work work) {
    // Below 256 items starting threads would cost more than it gains, so the caller does it all as
    // thread 0. Callers therefore need at least one result slot, even for a thread count of zero
    // or less.
    if (threads <= 1 || count < 256) {
        work(std::size_t{0}, count, 0);
        return;
    }
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; t++) {
        // The end of one chunk is computed exactly as the beginning of the next, so the chunks
        // neither overlap nor leave gaps: 1000 items over 3 threads give 0-333, 333-666 and
        // 666-1000, ends excluded.
        const std::size_t begin = count * t / threads, end = count * (t + 1) / threads;
        pool.emplace_back(work, begin, end, t);
    }
    // Joining is what lets the caller read the results without locks. The work object is copied
    // into each thread, so results must go out through references it captured.
    for (std::thread& th : pool) th.join();
}

// Uniform in [0, 1) from 53 bits, the same with every standard library.
double unit_random(std::mt19937_64& rng) { return static_cast<double>(rng() >> 11) * 0x1.0p-53; }

// Takes the high 64 bits of a 128-bit product, which lies in [0, bound). With bound 10, a draw of
// 2^63, half the range, gives 5. One draw per call and no library distribution keep the shuffle
// the same for a given seed on every platform.
std::uint64_t bounded_random(std::mt19937_64& rng, std::uint64_t bound) {
    return static_cast<std::uint64_t>((static_cast<unsigned __int128>(rng()) * bound) >> 64);
}

// Writes the value's bytes as they lie in memory, so the width of T and the machine's byte order
// are part of the file format. Callers cast to a fixed-width type for that reason.
template <typename T>
void put(std::FILE* f, const T& value) {
    std::fwrite(&value, sizeof value, 1, f);
}

}  // namespace

// The draws are made in a fixed order, so the same seed and layout give the same network. Moving
// or adding a draw changes every value after it.
FloatNetwork float_network_random(std::uint64_t seed, int king_layout) {
    const FloatOffsets o = float_offsets(king_layout);
    std::mt19937_64 rng(seed);
    FloatNetwork net;
    net.layout = king_layout;
    net.params.assign(o.size, 0.0f);
    auto uniform = [&](float bound) { return static_cast<float>((2.0 * unit_random(rng) - 1.0) * bound); };
    // About 30 pieces feed each sum: a spread of 0.15 per weight puts the sums
    // around 0.5, inside the activation's bend.
    for (int i = 0; i < o.feature_biases; i++) net.params[o.feature_weights + i] = uniform(0.15f);
    // Zero or below, an activation passes no gradient. A positive start shifts the sums towards
    // the open range, so fewer units begin switched off.
    for (int i = 0; i < HIDDEN; i++) net.params[o.feature_biases + i] = 0.25f + uniform(0.1f);
    // The output biases keep the zeros from assign, as they need no randomness: the random weights
    // already make the units differ.
    for (int i = 0; i < OUTPUT_BUCKETS * 2 * HIDDEN; i++) net.params[o.output_weights + i] = uniform(0.05f);
    return net;
}

// Rounds each group of the flat array into its own field. The index given to stored_integer is the
// one in the flat array, not in the group, because the scale is chosen from it.
QuantisedNetwork quantise_network(const FloatNetwork& net) {
    const FloatOffsets o = float_offsets(net.layout);
    QuantisedNetwork q = quantised_network_zero(net.layout);
    // Every weight is within its limit, so each fits its field.
    for (int i = 0; i < o.feature_biases; i++)
        q.feature_weights[i] =
            static_cast<std::int16_t>(stored_integer(o, net.params[o.feature_weights + i], o.feature_weights + i));
    for (int i = 0; i < HIDDEN; i++)
        q.feature_biases[i] =
            static_cast<std::int16_t>(stored_integer(o, net.params[o.feature_biases + i], o.feature_biases + i));
    for (int i = 0; i < OUTPUT_BUCKETS * 2 * HIDDEN; i++)
        q.output_weights[i] =
            static_cast<std::int16_t>(stored_integer(o, net.params[o.output_weights + i], o.output_weights + i));
    // Output biases stay at 32 bits, since QA * QB makes them too large for the 16-bit fields the
    // other groups use.
    for (int i = 0; i < OUTPUT_BUCKETS; i++)
        q.output_biases[i] = stored_integer(o, net.params[o.output_biases + i], o.output_biases + i);
    return q;
}

// Undoes the scaling but not the rounding: the result is the network as the file holds it, in
// float form. train_network uses the round trip to judge an epoch, and read_start_network uses it
// to go on from a finished network.
FloatNetwork dequantise_network(const QuantisedNetwork& q) {
    const FloatOffsets o = float_offsets(q.layout);
    FloatNetwork net;
    net.layout = q.layout;
    net.params.assign(o.size, 0.0f);
    for (int i = 0; i < o.feature_biases; i++)
        net.params[o.feature_weights + i] = stored_float(o, q.feature_weights[i], o.feature_weights + i);
    for (int i = 0; i < HIDDEN; i++)
        net.params[o.feature_biases + i] = stored_float(o, q.feature_biases[i], o.feature_biases + i);
    for (int i = 0; i < OUTPUT_BUCKETS * 2 * HIDDEN; i++)
        net.params[o.output_weights + i] = stored_float(o, q.output_weights[i], o.output_weights + i);
    for (int i = 0; i < OUTPUT_BUCKETS; i++)
        net.params[o.output_biases + i] = stored_float(o, q.output_biases[i], o.output_biases + i);
    return net;
}

// Decoding also fills in a target and a loss scale, but the forward pass does not look at them, so
// the wdl and scale passed here have no effect on the value. The result is in centipawns for the
// side to move.
float float_network_value(const FloatNetwork& net, const TrainingPosition& position) {
    Sample s;
    decode(net.layout, position, 0.0f, LOSS_SCALE_CP, s);
    return forward_only(net.params.data(), float_offsets(net.layout), s) * SCALE;
}

// Exposes the gradient of a single position, computed by the same train_sample as in training.
// grad must already have one entry per parameter, and the gradient is added to it, so the caller
// clears it when a fresh one is wanted.
float network_sample_gradient(const FloatNetwork& net, const TrainingPosition& position, double wdl,
                              std::vector<float>& grad, double scale_cp) {
    Sample s;
    decode(net.layout, position, static_cast<float>(wdl), static_cast<float>(scale_cp), s);
    return train_sample(net.params.data(), grad.data(), float_offsets(net.layout), s);
}

bool write_float_state(const std::string& path, const FloatNetwork& net, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot write " + path;
        return false;
    }
    // Layout 0 is written without a layout number under its own magic, and any other layout states
    // its number after a different one. The reader tells the two headers apart by the magic alone.
    if (net.layout == 0) {
        std::fwrite("KVNF", 1, 4, f);
    } else {
        std::fwrite("KVNL", 1, 4, f);
        put(f, static_cast<std::uint32_t>(net.layout));
    }
    put(f, static_cast<std::uint32_t>(net.params.size()));
    const bool ok = std::fwrite(net.params.data(), sizeof(float), net.params.size(), f) == net.params.size();
    // fclose comes first in the condition so that the file is closed even after a short write. Its
    // result matters because buffered data may reach the disk only then, and a full disk would
    // show up here.
    if (std::fclose(f) != 0 || !ok) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// Checks magic, layout and parameter count in turn, and each step runs only if the ones before it
// held. net is untouched until the header is accepted; if the parameters then come up short, it
// has already been resized and partly filled.
bool read_float_state(const std::string& path, FloatNetwork& net, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot open " + path;
        return false;
    }
    char magic[4];
    std::uint32_t king_layout = 0, size = 0;
    bool ok = std::fread(magic, 1, 4, f) == 4;
    const bool with_layout = ok && std::memcmp(magic, "KVNL", 4) == 0;
    ok = ok && (with_layout || std::memcmp(magic, "KVNF", 4) == 0);
    if (ok && with_layout)
        ok = std::fread(&king_layout, sizeof king_layout, 1, f) == 1 &&
             king_layout < static_cast<std::uint32_t>(KING_LAYOUT_COUNT);
    // The size follows from the layout, so the layout must be known to be in range before it is
    // passed on. The stored count has to match exactly, which refuses a state written for another
    // network shape before anything is allocated.
    const int expected = ok ? float_offsets(static_cast<int>(king_layout)).size : 0;
    ok = ok && std::fread(&size, sizeof size, 1, f) == 1 && size == static_cast<std::uint32_t>(expected);
    if (ok) {
        net.layout = static_cast<int>(king_layout);
        net.params.assign(expected, 0.0f);
        ok = std::fread(net.params.data(), sizeof(float), expected, f) == static_cast<std::size_t>(expected);
    }
    std::fclose(f);
    if (!ok) error = path + ": not a float state of this network's shape";
    return ok;
}

// Accepts either kind of file by looking at its first four bytes, then closes it and lets the
// proper reader open it afresh. A file too short for a magic goes to the network file reader,
// which reports the error.
bool read_start_network(const std::string& path, FloatNetwork& net, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot open " + path;
        return false;
    }
    char magic[4] = {};
    const bool read = std::fread(magic, 1, 4, f) == 4;
    std::fclose(f);
    if (read && (std::memcmp(magic, "KVNF", 4) == 0 || std::memcmp(magic, "KVNL", 4) == 0))
        return read_float_state(path, net, error);
    QuantisedNetwork q;
    if (!read_network_file(path, q, error)) return false;
    net = dequantise_network(q);
    return true;
}

// The gate in front of decode, which trusts the piece count and the piece codes. Codes are packed
// two to a byte, low half first: piece 3 sits in the high half of byte 1. Twelve codes are valid,
// 0 to 11.
bool training_position_usable(const TrainingPosition& p) {
    if (p.result > 2 || p.side > 1) return false;
    const int count = __builtin_popcountll(p.occupied);
    if (count < 2 || count > 32) return false;
    for (int n = 0; n < count; n++)
        if (((p.pieces[n / 2] >> (4 * (n & 1))) & 15) >= 12) return false;
    return true;
}

// Decides by a hash of the record's place, so the same data file is split the same way on every
// run. Whole runs of VALIDATION_RUN neighbours go to one side together, as neighbouring records
// may be closely related. Without the + 1, the first run would hash to 0 and land in validation
// for any percentage above zero.
bool is_validation_record(std::size_t index, double percent) {
    std::uint64_t h = (index / VALIDATION_RUN + 1) * 0x9E3779B97F4A7C15ULL;
    h = (h ^ (h >> 31)) * 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 29;
    // The hash is reduced to a millionth, and one percent is 10000 of those: 5 percent takes the
    // runs whose remainder is below 50000.
    return static_cast<double>(h % 1000000) < percent * 10000.0;
}

// The mean squared error under the same target and scale as training, so the two losses can be
// compared. Each thread sums privately in double and stores its sum once at the end, which avoids
// contention. An empty set gives 0 instead of a division by zero.
double network_loss(const FloatNetwork& net, const std::vector<TrainingPosition>& data,
                    const std::vector<std::uint32_t>& indices, double wdl, int threads, double scale_cp) {
    if (indices.empty()) return 0.0;
    std::vector<double> sums(threads > 0 ? threads : 1, 0.0);
    in_parallel(indices.size(), threads, [&](std::size_t begin, std::size_t end, int t) {
        double sum = 0;
        Sample s;
        const FloatOffsets o = float_offsets(net.layout);
        for (std::size_t i = begin; i < end; i++) {
            decode(net.layout, data[indices[i]], static_cast<float>(wdl), static_cast<float>(scale_cp), s);
            const float error = sigmoid(forward_only(net.params.data(), o, s) * s.to_loss) - s.target;
            sum += error * error;
        }
        sums[t] = sum;
    });
    double total = 0;
    for (double s : sums) total += s;
    return total / indices.size();
}

// Finds the scale at which the sigmoid of the recorded scores best predicts the game results, by
// least squares. The network takes no part in it.
double fit_result_scale(const std::vector<TrainingPosition>& data, const std::vector<std::uint32_t>& indices) {
    // Every k-th record, at most about a million, is plenty for one number.
    const std::size_t step = indices.size() / 1000000 + 1;
    auto error = [&](double scale) {
        double sum = 0;
        std::size_t n = 0;
        for (std::size_t i = 0; i < indices.size(); i += step, n++) {
            const TrainingPosition& p = data[indices[i]];
            const double white_result = p.result * 0.5;
            const double result = p.side == 0 ? white_result : 1.0 - white_result;
            const double e = 1.0 / (1.0 + std::exp(-p.score / scale)) - result;
            sum += e * e;
        }
        return n ? sum / n : 0.0;
    };
    // Golden-section search; the error is unimodal in the scale.
    double lo = 50, hi = 1000;
    const double r = 0.6180339887498949;
    double a = hi - r * (hi - lo), b = lo + r * (hi - lo);
    double ea = error(a), eb = error(b);
    for (int k = 0; k < 40; k++) {
        if (ea < eb) {
            // Because r * r equals 1 - r, the surviving probe already lies where the smaller
            // interval needs its other one. Only one new error has to be computed per round. The
            // assignments must stay in this order, as b and eb take the old a and ea before those
            // are replaced.
            hi = b, b = a, eb = ea, a = hi - r * (hi - lo), ea = error(a);
        } else {
            lo = a, a = b, ea = eb, b = lo + r * (hi - lo), eb = error(b);
        }
    }
    return indices.empty() ? LOSS_SCALE_CP : (lo + hi) / 2;
}

TrainResult train_network(const std::vector<TrainingPosition>& data, const TrainSettings& settings,
                          const FloatNetwork& start, std::FILE* log) {
    TrainResult result;
    const auto started = std::chrono::steady_clock::now();
    auto seconds_since = [](std::chrono::steady_clock::time_point t) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
    };
    // Training works on indices, so shuffling moves four bytes per position and leaves the
    // caller's records in place. Unusable records are dropped before the split and are never
    // decoded.
    std::vector<std::uint32_t> order;
    for (std::size_t i = 0; i < data.size(); i++) {
        if (!training_position_usable(data[i]))
            result.skipped_positions++;
        else if (is_validation_record(i, settings.validation_percent))
            result.validation.push_back(static_cast<std::uint32_t>(i));
        else
            order.push_back(static_cast<std::uint32_t>(i));
    }
    result.train_positions = order.size();
    result.validation_positions = result.validation.size();

    const int threads = settings.threads > 0 ? settings.threads : 1;
    const int batch = settings.batch > 0 ? settings.batch : 16384;
    const float wdl = static_cast<float>(settings.wdl);
    // Fitted on the training records only, so the validation results do not influence the loss
    // they are measured by.
    result.scale_cp = settings.scale_cp > 0 ? settings.scale_cp : fit_result_scale(data, order);
    const float scale_cp = static_cast<float>(result.scale_cp);
    FloatNetwork net = start;
    // With no epochs or no training records the loop below does not run, and the starting network
    // is returned as the best.
    result.best = net;
    const FloatOffsets o = float_offsets(net.layout);
    const int rows_count = KING_LAYOUTS[net.layout].buckets * INPUTS;
    // One full-size gradient buffer per thread costs memory, but lets positions be processed
    // without locks or atomic additions.
    std::vector<std::vector<float>> grads(threads, std::vector<float>(o.size, 0.0f));
    // Which first-layer rows each thread's buffer holds gradient in: the sum
    // over the buffers reads only those.
    std::vector<std::vector<std::uint8_t>> touched(threads, std::vector<std::uint8_t>(rows_count, 0));
    // Adam's running means start from zero even when the weights come from an earlier run, and the
    // step count starts with them so that the bias correction matches.
    std::vector<float> moment1(o.size, 0.0f), moment2(o.size, 0.0f);
    std::vector<float> model(o.size);  // the weights the positions see
    // Rounds up, so the last batch may be short: 100000 positions in batches of 16384 make 7
    // batches, the last with 1696.
    const std::size_t batches_per_epoch = (order.size() + batch - 1) / batch;
    const double total_steps = static_cast<double>(batches_per_epoch) * settings.epochs;
    std::uint64_t step = 0;
    std::mt19937_64 rng(settings.seed);
    double best_loss = INFINITY;

    if (!settings.checkpoint_dir.empty()) {
        std::error_code ignored;
        std::filesystem::create_directories(settings.checkpoint_dir, ignored);
    }

    for (int epoch = 1; epoch <= settings.epochs && !order.empty(); epoch++) {
        const auto epoch_started = std::chrono::steady_clock::now();
        // A Fisher-Yates shuffle that goes on from the previous epoch's order. size() - 1 does not
        // wrap around, because the loop condition has ruled out an empty order.
        for (std::size_t i = order.size() - 1; i > 0; i--) std::swap(order[i], order[bounded_random(rng, i + 1)]);

        // Quantisation-aware epochs: the positions see the weights as the file
        // will hold them, and Adam moves the float weights behind them.
        const bool quantised = epoch > settings.epochs - settings.quantised_epochs;
        for (int i = 0; i < o.size; i++) model[i] = quantised ? as_stored(o, net.params[i], i) : net.params[i];

        std::atomic<int> next_chunk{0}, next_slice{0};
        // The barrier runs this once per meeting, after the last thread arrives and before any is
        // released. No thread is drawing from the counters then, so relaxed stores are enough.
        // std::barrier requires the function to be noexcept.
        auto reset = [&]() noexcept {
            next_chunk.store(0, std::memory_order_relaxed);
            next_slice.store(0, std::memory_order_relaxed);
        };
        std::barrier sync(threads, reset);
        std::vector<double> losses(threads, 0.0);
        const std::uint64_t first_step = step;
        // One thread's whole epoch. Each batch has two phases with a barrier after each: first the
        // weights are read and each thread writes its own gradients, then the gradients of all are
        // read and each slice of the weights is written by one thread.
        auto worker = [&](int t) {
            double loss = 0;
            float* grad = grads[t].data();
            float* params = net.params.data();
            float* used = model.data();
            std::vector<float> summed(UPDATE_SLICE);
            Sample s;
            for (std::size_t b = 0; b < batches_per_epoch; b++) {
                // Small chunks taken in turn keep every thread busy when the
                // machine has other work too.
                const std::size_t begin = b * batch;
                const std::size_t end = std::min<std::size_t>(begin + batch, order.size());
                // With 4 threads, thread 1 takes chunks 1, 5, 9 and so on in the deterministic
                // order. Each buffer then adds up the same positions in the same order on every
                // run, so the float rounding repeats for a given thread count. With the shared
                // counter, who takes which chunk depends on timing.
                for (std::size_t taken = t;; taken += threads) {
                    // In the deterministic order thread t takes chunks t, t + threads, ...
                    const std::size_t chunk =
                        settings.deterministic
                            ? taken
                            : static_cast<std::size_t>(next_chunk.fetch_add(1, std::memory_order_relaxed));
                    const std::size_t from = begin + chunk * SAMPLE_CHUNK;
                    // The counter runs past the last chunk, and each thread stops at the first
                    // number beyond the batch.
                    if (from >= end) break;
                    const std::size_t to = std::min(from + SAMPLE_CHUNK, end);
                    std::uint8_t* rows = touched[t].data();
                    for (std::size_t i = from; i < to; i++) {
                        if (i + PREFETCH_AHEAD < to) __builtin_prefetch(&data[order[i + PREFETCH_AHEAD]]);
                        decode(net.layout, data[order[i]], wdl, scale_cp, s);
                        // Marks the rows of both views, exactly those train_sample writes to. A
                        // row written but not marked would be left out of the update and its
                        // gradient would leak into a later batch.
                        for (int f = 0; f < s.count; f++) rows[s.features[0][f]] = rows[s.features[1][f]] = 1;
                        loss += train_sample(used, grad, o, s);
                    }
                }
                // No slice may be summed before every thread has finished its positions, since the
                // sums read all the buffers.
                sync.arrive_and_wait();

                const double now = static_cast<double>(first_step + b);
                // A cosine from the full learning rate at step 0 down towards final_rate_fraction
                // of it. With a fraction of 0.1, the rate halfway through is 0.1 + 0.9 * 0.5 =
                // 0.55 of the start. Every thread computes the same value from the step number, so
                // nothing is shared.
                const double rate = settings.learning_rate *
                                    (settings.final_rate_fraction + (1.0 - settings.final_rate_fraction) * 0.5 *
                                                                        (1.0 + std::cos(M_PI * now / total_steps)));
                const double n = static_cast<double>(first_step + b + 1);
                // Makes up for the moments starting at zero; n counts from 1 because 0 would
                // divide by zero. At the first step m is 0.1 * g and the factor is 10, while v is
                // 0.001 * g * g and its factor is 1000, so the weight moves by about the learning
                // rate whatever the size of g.
                const float step_size = static_cast<float>(rate / (1.0 - std::pow(ADAM_BETA1, n)));
                const float correction2 = static_cast<float>(1.0 / (1.0 - std::pow(ADAM_BETA2, n)));
                // Divides by the batch's real length, so a short last batch still gives a mean
                // gradient.
                const float inverse_size = 1.0f / static_cast<float>(end - begin);
                for (;;) {
                    // Every slice number goes to one thread only, so the weights, moments,
                    // gradient columns and touched flags in its range have a single writer during
                    // this phase.
                    const int lo = next_slice.fetch_add(1, std::memory_order_relaxed) * UPDATE_SLICE;
                    if (lo >= o.size) break;
                    const int hi = std::min(lo + UPDATE_SLICE, o.size);
                    std::fill(summed.begin(), summed.end(), 0.0f);
                    // The buffers are added in thread order whoever owns the slice, which keeps
                    // the float sum independent of timing.
                    for (int u = 0; u < threads; u++) {
                        for (int row_start = lo; row_start < hi; row_start += HIDDEN) {
                            const int row = row_start / HIDDEN;
                            // Only the first layer's weight rows are tracked, as a position
                            // reaches few of them. The biases and the output layer are summed from
                            // every buffer.
                            if (row_start < o.feature_biases) {
                                if (!touched[u][row]) continue;
                                // The flag is cleared together with the row's gradient just below.
                                // Skipping a row is correct only because an unmarked row is all
                                // zeros.
                                touched[u][row] = 0;
                            }
                            float* other = grads[u].data() + row_start;
                            // The parameters need not end on a full row, so the last piece may be
                            // narrower than HIDDEN.
                            const int width = std::min(HIDDEN, hi - row_start);
                            for (int i = 0; i < width; i++) {
                                summed[row_start - lo + i] += other[i];
                                other[i] = 0.0f;
                            }
                        }
                    }
                    for (int i = lo; i < hi; i++) {
                        // Rows no position touched get a zero gradient but still pass through
                        // Adam: their moments decay, and what momentum is left keeps moving the
                        // weights.
                        const float g = summed[i - lo] * inverse_size;
                        float& m = moment1[i];
                        float& v = moment2[i];
                        m = static_cast<float>(ADAM_BETA1) * m + static_cast<float>(1.0 - ADAM_BETA1) * g;
                        v = static_cast<float>(ADAM_BETA2) * v + static_cast<float>(1.0 - ADAM_BETA2) * g * g;
                        const float w =
                            params[i] - step_size * m / (std::sqrt(v * correction2) + static_cast<float>(ADAM_EPSILON));
                        // Keeps the float weights where quantise_network can store them, whose
                        // casts do not check the range. The first-layer biases share the weights'
                        // limit; only the output biases have the wider one.
                        const float limit = i < o.output_biases ? WEIGHT_LIMIT : BIAS_LIMIT;
                        params[i] = w < -limit ? -limit : (w > limit ? limit : w);
                        // In the quantised epochs the gradient is taken at the rounded weight but
                        // applied to the float one. Steps smaller than the rounding unit thus add
                        // up until they carry the weight to the next stored value, where rounding
                        // params itself would lose them.
                        used[i] = quantised ? as_stored(o, params[i], i) : params[i];
                    }
                }
                // Holds the next batch back until every slice of the model has been refreshed, so
                // no position sees a mixture of old and new weights.
                sync.arrive_and_wait();
            }
            losses[t] = loss;
        };
        std::vector<std::thread> pool;
        // The calling thread works as thread 0, so one fewer is started. The total must equal the
        // barrier's count, or the threads would wait forever.
        for (int t = 1; t < threads; t++) pool.emplace_back(worker, t);
        worker(0);
        for (std::thread& th : pool) th.join();
        step += batches_per_epoch;

        // The mean over an epoch in which the weights kept changing, so it is not the loss of the
        // network the epoch ended with.
        double train_loss = 0;
        for (double l : losses) train_loss += l;
        train_loss /= order.size();
        const double train_seconds = seconds_since(epoch_started);
        // Judged as the file will hold it, so that the best epoch is the best
        // network written, whether or not it trained through the rounding.
        const double validation_loss = result.validation.empty()
                                           ? train_loss
                                           : network_loss(dequantise_network(quantise_network(net)), data,
                                                          result.validation, settings.wdl, threads, result.scale_cp);
        // The seconds cover validation too, while the speed counts training time only.
        EpochRecord record{epoch, train_loss, validation_loss, seconds_since(epoch_started),
                           order.size() / train_seconds};
        result.epochs.push_back(record);
        // A tie keeps the earlier epoch, and a loss that is not a number never compares as
        // smaller, so a diverged epoch cannot replace the best network.
        if (validation_loss < best_loss) {
            best_loss = validation_loss;
            result.best = net;
            result.best_epoch = epoch;
        }
        // Epoch 3 becomes epoch-003.bin and epoch-003.float: the rounded network for use and the
        // float weights to continue from. A failed write is only logged, so that it does not end a
        // long run.
        if (!settings.checkpoint_dir.empty()) {
            char name[32];
            std::snprintf(name, sizeof name, "epoch-%03d", epoch);
            const std::string base = settings.checkpoint_dir + "/" + name;
            std::string error;
            if (!write_network_file(base + ".bin", quantise_network(net), error) ||
                !write_float_state(base + ".float", net, error))
                if (log) std::fprintf(log, "checkpoint: %s\n", error.c_str());
        }
        if (log) {
            std::fprintf(log, "epoch %3d/%d  train %.6f  validation %.6f  %7.1f s  %.2f M positions/s\n", epoch,
                         settings.epochs, train_loss, validation_loss, record.seconds,
                         record.positions_per_second / 1e6);
            std::fflush(log);
        }
    }
    result.seconds = seconds_since(started);
    return result;
}

// Measures how far the integer evaluation strays from the float one, over the first limit indices.
// Each thread keeps its own partial report, whose mean field holds a plain sum until the end.
AgreementReport compare_float_and_integer(const FloatNetwork& net, const QuantisedNetwork& quantised,
                                          const std::vector<TrainingPosition>& data,
                                          const std::vector<std::uint32_t>& indices, std::size_t limit) {
    AgreementReport report;
    report.positions = std::min(limit, indices.size());
    // hardware_concurrency may return 0 when the number is unknown, hence the lower bound of one.
    const int threads = static_cast<int>(std::max(1u, std::min(16u, std::thread::hardware_concurrency())));
    std::vector<AgreementReport> parts(threads);
    in_parallel(report.positions, threads, [&](std::size_t begin, std::size_t end, int t) {
        for (std::size_t i = begin; i < end; i++) {
            const TrainingPosition& p = data[indices[i]];
            const IntegerEvaluation e = network_integer_value(quantised, p);
            const double d = std::fabs(float_network_value(net, p) - e.value);
            parts[t].max_difference = std::max(parts[t].max_difference, d);
            parts[t].mean_difference += d;
            // A position counts once even if both kinds of overflow occurred in it.
            if (e.accumulator_overflow || e.sum_overflow) parts[t].overflows++;
        }
    });
    for (const AgreementReport& part : parts) {
        report.max_difference = std::max(report.max_difference, part.max_difference);
        report.mean_difference += part.mean_difference;
        report.overflows += part.overflows;
    }
    // The parts can differ in size, so their sums are added first and divided by the total once;
    // averaging the parts' means would weight them wrongly.
    if (report.positions) report.mean_difference /= report.positions;
    return report;
}

// Appends the files to data in the order given. On failure it stops at that file, and the records
// appended so far stay in data, so the caller should not use them without checking the return
// value.
bool read_training_files(const std::vector<std::string>& paths, std::vector<TrainingPosition>& data,
                         std::string& error) {
    std::uintmax_t total = 0;
    for (const std::string& path : paths) {
        std::error_code ec;
        const auto bytes = std::filesystem::file_size(path, ec);
        if (!ec) total += bytes / sizeof(TrainingPosition);
    }
    // Reserving for all files at once avoids regrowing the vector, which would for a while hold
    // two copies of a large data set. Files whose size cannot be read are passed over here and
    // reported by the second loop.
    data.reserve(data.size() + total);
    for (const std::string& path : paths) {
        std::error_code ec;
        const auto bytes = std::filesystem::file_size(path, ec);
        if (ec) {
            error = "cannot read " + path;
            return false;
        }
        // Catches a truncated or foreign file before it is read: 100 bytes would be three records
        // and 4 bytes over.
        if (bytes % sizeof(TrainingPosition) != 0) {
            error = path + ": " + std::to_string(bytes) + " bytes is not a whole number of 32-byte records";
            return false;
        }
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) {
            error = "cannot open " + path;
            return false;
        }
        const std::size_t count = bytes / sizeof(TrainingPosition);
        const std::size_t old = data.size();
        data.resize(old + count);
        // The bytes go straight into the structs, so TrainingPosition's memory layout is the file
        // format, and changing its fields makes existing files unreadable. An empty file reads 0
        // of 0 records and passes.
        const bool ok = std::fread(data.data() + old, sizeof(TrainingPosition), count, f) == count;
        std::fclose(f);
        if (!ok) {
            error = "cannot read " + path;
            return false;
        }
    }
    return true;
}
