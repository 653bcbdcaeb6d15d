// The network's trainer: its gradient against finite differences, a short
// fit to material scores, the integer evaluation against the float one, the
// two views of a position against its colour-mirrored twin, and the file.
#include "tool/nnue/trainer.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "board/board.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "eval/nnue/accumulator.h"
#include "eval/nnue/network.h"
#include "movegen/legal_move.h"
#include "movegen/move_list.h"
#include "testing/test_environment.h"
#include "tool/commands.h"
#include "tool/nnue/network_file.h"
#include "tool/nnue/synthetic_data.h"
#include "tool/nnue/trainer_test_support.h"

namespace {

using namespace network;
namespace layout = float_layout;

// The bound of the integer value against the float value of the same stored
// weights: the output sum's division by QA loses less than one unit of
// QA * QB (0.025 cp), the final truncation less than 1 cp, float rounding
// the rest.
constexpr double TRUNCATION_BOUND_CP = 1.1;

// The record with colours swapped and the board flipped top to bottom: each
// side's view of it is the other side's view of the original.
TrainingPosition colour_mirror(const TrainingPosition& p) {
    PlacedPiece pieces[32];
    const int count = training_pieces(p, pieces);
    TrainingPosition m = p;
    m.occupied = 0;
    for (std::uint8_t& b : m.pieces) b = 0;
    int codes[64];
    for (int i = 0; i < count; i++) {
        const int square = pieces[i].square ^ 56;
        m.occupied |= 1ULL << square;
        codes[square] = (1 - pieces[i].colour) * 6 + pieces[i].kind;
    }
    int n = 0;
    for (int sq = 0; sq < 64; sq++)
        if (m.occupied >> sq & 1) {
            m.pieces[n / 2] |= static_cast<std::uint8_t>(codes[sq] << (4 * (n & 1)));
            n++;
        }
    m.side = static_cast<std::uint8_t>(1 - p.side);
    m.result = static_cast<std::uint8_t>(2 - p.result);
    return m;
}

// A network with spread-out weights, so that every path (clipped low and
// high, each bucket) is taken.
FloatNetwork spread_network(std::uint64_t seed) {
    FloatNetwork net = float_network_random(seed);
    std::mt19937_64 rng(seed);
    for (int i = layout::OUTPUT_WEIGHTS; i < layout::SIZE; i++)
        net.params[i] = static_cast<float>(static_cast<int>(rng() % 241) - 120) / 64.0f;
    for (int i = 0; i < layout::OUTPUT_WEIGHTS; i++) net.params[i] *= 1.6f;
    return net;
}

TEST(NetworkTrainerTest, GradientMatchesFiniteDifferences) {
    const std::vector<TrainingPosition> data = synthetic_positions(40, 3);
    FloatNetwork net = float_network_random(5);
    std::mt19937_64 rng(9);
    for (int i = layout::OUTPUT_WEIGHTS; i < layout::SIZE; i++) net.params[i] *= 8.0f;
    int checked = 0;
    for (int k = 0; k < 40; k += 4) {
        const TrainingPosition& p = data[k];
        std::vector<float> grad(layout::SIZE, 0.0f);
        network_sample_gradient(net, p, 0.3, grad);
        PlacedPiece pieces[32];
        const int count = training_pieces(p, pieces);
        const int piece = static_cast<int>(rng() % count);
        const int neuron = static_cast<int>(rng() % HIDDEN);
        const int view = p.side;
        // A first-layer weight of a piece present, its bias, an output weight and bias.
        const int indices[] = {
            layout::FEATURE_WEIGHTS +
                feature_index(view, pieces[piece].colour, pieces[piece].kind, pieces[piece].square) * HIDDEN + neuron,
            layout::FEATURE_BIASES + neuron,
            layout::OUTPUT_WEIGHTS + output_bucket(count) * 2 * HIDDEN + static_cast<int>(rng() % (2 * HIDDEN)),
            layout::OUTPUT_BIASES + output_bucket(count),
        };
        for (const int index : indices) {
            const float h = 1e-3f, saved = net.params[index];
            std::vector<float> scratch(layout::SIZE, 0.0f);
            net.params[index] = saved + h;
            const double up = network_sample_gradient(net, p, 0.3, scratch);
            net.params[index] = saved - h;
            const double down = network_sample_gradient(net, p, 0.3, scratch);
            net.params[index] = saved;
            const double numeric = (up - down) / (2 * h);
            EXPECT_NEAR(grad[index], numeric, 2e-3 * std::fabs(numeric) + 2e-5)
                << "position " << k << " index " << index;
            checked++;
        }
    }
    EXPECT_EQ(checked, 40);
}

TEST(NetworkTrainerTest, IntegerValueFollowsTheFloatValueOfTheStoredWeights) {
    const std::vector<TrainingPosition> data = synthetic_positions(3000, 11);
    for (const std::uint64_t seed : {1, 2}) {
        const QuantisedNetwork q = quantise_network(spread_network(seed));
        const FloatNetwork stored = dequantise_network(q);
        int buckets_seen = 0, large = 0;
        for (const TrainingPosition& p : data) {
            const IntegerEvaluation e = network_integer_value(q, p);
            ASSERT_FALSE(e.accumulator_overflow || e.sum_overflow);
            const float f = float_network_value(stored, p);
            ASSERT_NEAR(e.value, f, TRUNCATION_BOUND_CP);
            buckets_seen |= 1 << output_bucket(__builtin_popcountll(p.occupied));
            large += std::abs(e.value) > 200;
        }
        EXPECT_EQ(buckets_seen, 255);
        EXPECT_GT(large, 100);
    }
}

// Each view sees itself at the bottom, so a position and its colour-mirrored
// twin are the same position to the network.
TEST(NetworkTrainerTest, ColourMirroredPositionsHaveOneValue) {
    const std::vector<TrainingPosition> data = synthetic_positions(2000, 17);
    const QuantisedNetwork q = quantise_network(spread_network(4));
    const FloatNetwork stored = dequantise_network(q);
    int differs_by_side = 0;
    for (const TrainingPosition& p : data) {
        const TrainingPosition m = colour_mirror(p);
        ASSERT_EQ(network_integer_value(q, p).value, network_integer_value(q, m).value);
        // The pieces come in another order, so the float sums round differently.
        ASSERT_NEAR(float_network_value(stored, p), float_network_value(stored, m), 0.01);
        TrainingPosition other_side = p;
        other_side.side = static_cast<std::uint8_t>(1 - p.side);
        differs_by_side += network_integer_value(q, other_side).value != network_integer_value(q, p).value;
    }
    EXPECT_GT(differs_by_side, 1900);
}

// Records made from boards decode to the boards' pieces.
TEST(NetworkTrainerTest, BoardRecordsHoldTheBoardsPieces) {
    const std::vector<TrainingPosition> data = synthetic_positions(500, 23);
    for (const TrainingPosition& p : data) {
        ASSERT_TRUE(training_position_usable(p));
        PlacedPiece pieces[32];
        const int count = training_pieces(p, pieces);
        ASSERT_EQ(count, __builtin_popcountll(p.occupied));
        int kings[2] = {}, balance = 0;
        constexpr int VALUE[6] = {100, 300, 300, 500, 900, 0};
        for (int i = 0; i < count; i++) {
            kings[pieces[i].colour] += pieces[i].kind == 5;
            balance += (pieces[i].colour == p.side ? 1 : -1) * VALUE[pieces[i].kind];
        }
        EXPECT_EQ(kings[0], 1);
        EXPECT_EQ(kings[1], 1);
        EXPECT_EQ(balance, p.score);
    }
}

TEST(NetworkTrainerTest, ShortFitToMaterialLowersTheLossAndExportsFaithfully) {
    const std::vector<TrainingPosition> data = synthetic_positions(24000, 29);
    TrainSettings settings;
    settings.epochs = 4;
    settings.batch = 512;
    settings.threads = 2;
    settings.validation_percent = 10;
    settings.learning_rate = 0.002;
    settings.scale_cp = LOSS_SCALE_CP;  // the synthetic games' results say nothing of their scores
    const FloatNetwork start = float_network_random(1);
    const TrainResult result = train_network(data, settings, start, nullptr);
    ASSERT_EQ(result.epochs.size(), 4u);
    EXPECT_GT(result.validation_positions, 1800u);
    EXPECT_LT(result.validation_positions, 3000u);
    const double before = network_loss(start, data, result.validation, settings.wdl, 2);
    const double after = result.epochs.back().validation_loss;
    EXPECT_LT(after, 0.5 * before) << before << " -> " << after;
    EXPECT_LT(result.epochs.back().train_loss, result.epochs.front().train_loss);

    // The trained positions' values follow their material (held out, whole
    // games of random play are too few for 4 epochs to generalise in
    // centipawns; their loss above shows the learning).
    const QuantisedNetwork q = quantise_network(result.best);
    const FloatNetwork stored = dequantise_network(q);
    for (const std::uint32_t i : result.validation) {
        const IntegerEvaluation e = network_integer_value(q, data[i]);
        ASSERT_FALSE(e.accumulator_overflow || e.sum_overflow);
        ASSERT_NEAR(e.value, float_network_value(stored, data[i]), TRUNCATION_BOUND_CP);
    }
    double error_before = 0, error_after = 0;
    for (std::size_t i = 0; i < data.size(); i++) {
        if (is_validation_record(i, settings.validation_percent)) continue;
        error_before += std::fabs(float_network_value(start, data[i]) - data[i].score);
        error_after += std::fabs(network_integer_value(q, data[i]).value - data[i].score);
    }
    EXPECT_LT(error_after, 0.6 * error_before);
    const AgreementReport agreement = compare_float_and_integer(stored, q, data, result.validation, 100000);
    EXPECT_EQ(agreement.positions, result.validation.size());
    EXPECT_LE(agreement.max_difference, TRUNCATION_BOUND_CP);
}

// The same data, seed and thread count give the same file in the
// deterministic order, and the order of positions matters at all.
TEST(NetworkTrainerTest, DeterministicRunsWriteTheSameNetwork) {
    const std::vector<TrainingPosition> data = synthetic_positions(6000, 37);
    TrainSettings settings;
    settings.epochs = 2;
    settings.batch = 300;
    settings.threads = 3;
    settings.deterministic = true;
    const FloatNetwork start = float_network_random(2);
    auto file_of = [&](const TrainSettings& s) {
        return network_file_bytes(quantise_network(train_network(data, s, start, nullptr).best));
    };
    const std::vector<unsigned char> first = file_of(settings);
    EXPECT_EQ(file_of(settings), first);
    TrainSettings reseeded = settings;
    reseeded.seed = 2;
    EXPECT_NE(file_of(reseeded), first);
}

TEST(NetworkFileTest, BytesRoundTripAndHeaderIsChecked) {
    const QuantisedNetwork q = quantise_network(spread_network(7));
    const std::vector<unsigned char> bytes = network_file_bytes(q);
    ASSERT_EQ(bytes.size(), FILE_BYTES);
    FileHeader header;
    std::memcpy(&header, bytes.data(), sizeof header);
    EXPECT_EQ(header.magic, FILE_MAGIC);
    EXPECT_EQ(header.version, FILE_VERSION);
    EXPECT_EQ(header.inputs, static_cast<std::uint32_t>(INPUTS));
    EXPECT_EQ(header.hidden, static_cast<std::uint32_t>(HIDDEN));
    EXPECT_EQ(header.output_buckets, static_cast<std::uint32_t>(OUTPUT_BUCKETS));
    EXPECT_EQ(header.qa, static_cast<std::uint32_t>(QA));
    EXPECT_EQ(header.qb, static_cast<std::uint32_t>(QB));
    EXPECT_EQ(header.scale, static_cast<std::uint32_t>(SCALE));
    // The first feature weight follows the header, little-endian.
    EXPECT_EQ(static_cast<std::int16_t>(bytes[32] | bytes[33] << 8), q.feature_weights[0]);

    QuantisedNetwork back;
    std::string error;
    ASSERT_TRUE(network_from_bytes(bytes, back, error)) << error;
    EXPECT_EQ(back.feature_weights, q.feature_weights);
    EXPECT_EQ(back.feature_biases, q.feature_biases);
    EXPECT_EQ(back.output_weights, q.output_weights);
    EXPECT_EQ(back.output_biases, q.output_biases);
    // Dequantised and quantised again, the weights are the same integers.
    EXPECT_EQ(network_file_bytes(quantise_network(dequantise_network(q))), bytes);

    const std::string path = ::testing::TempDir() + "/korvel-net-roundtrip.bin";
    ASSERT_TRUE(write_network_file(path, q, error)) << error;
    ASSERT_TRUE(read_network_file(path, back, error)) << error;
    EXPECT_EQ(network_file_bytes(back), bytes);

    struct BadCase {
        std::size_t offset;  // a header field to change, or the length to cut to
        bool cut;
    };
    const BadCase cases[] = {{0, false}, {4, false}, {12, false}, {16, false}, {20, false}, {FILE_BYTES - 1, true},
                             {31, true}, {0, true}};
    for (const BadCase& c : cases) {
        std::vector<unsigned char> bad = bytes;
        if (c.cut)
            bad.resize(c.offset);
        else
            bad[c.offset] ^= 1;
        EXPECT_FALSE(network_from_bytes(bad, back, error)) << c.offset;
        EXPECT_FALSE(error.empty());
    }
    std::vector<unsigned char> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(network_from_bytes(longer, back, error));

    EXPECT_EQ(network::content_hash(reinterpret_cast<const unsigned char*>("a"), 1), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(network_hash_text(bytes).size(), 12u);
}

// The engine's network code and the trainer's reference evaluation are two
// implementations of one formula: on the built-in network they give the same
// integer in every position of random games.
TEST(NetworkFileTest, EngineAndTrainerEvaluateAlike) {
    tool_init();
    const std::vector<unsigned char> bytes(network::builtin_network_bytes(),
                                           network::builtin_network_bytes() + network::builtin_network_size());
    QuantisedNetwork q;
    std::string error;
    ASSERT_TRUE(network_from_bytes(bytes, q, error)) << error;
    const network::Network& engine_net = network::builtin_network();
    int compared = 0;
    random_games(30, 11, [&](const Board& board, int ply) {
        const IntegerEvaluation reference = network_integer_value(q, training_position_from_board(board, 0, 1, ply));
        ASSERT_FALSE(reference.accumulator_overflow || reference.sum_overflow);
        ASSERT_EQ(network::evaluate_board(engine_net, board), reference.value) << board_to_fen(board, 1);
        compared++;
    });
    EXPECT_GT(compared, 3000);
}

TEST(NetworkFileTest, FloatStateRoundTripsAndStartsTraining) {
    const FloatNetwork net = spread_network(8);
    const std::string path = ::testing::TempDir() + "/korvel-net-state.float";
    std::string error;
    ASSERT_TRUE(write_float_state(path, net, error)) << error;
    FloatNetwork back;
    ASSERT_TRUE(read_start_network(path, back, error)) << error;
    EXPECT_EQ(back.params, net.params);
    const std::string bin = ::testing::TempDir() + "/korvel-net-start.bin";
    ASSERT_TRUE(write_network_file(bin, quantise_network(net), error));
    ASSERT_TRUE(read_start_network(bin, back, error)) << error;
    EXPECT_EQ(back.params, dequantise_network(quantise_network(net)).params);
}

// The command end to end: records in, a network and its record out, the
// printed hash that of the written file.
TEST(NetworkTrainerToolTest, TrainsAFileAndReportsTheNetwork) {
    const std::string dir = ::testing::TempDir();
    const std::string data_path = dir + "/korvel-train-data.bin", net_path = dir + "/korvel-train-net.bin";
    const std::vector<TrainingPosition> data = synthetic_positions(6000, 31);
    write_records(data_path, data);
    int status = 0;
    const std::string output = run_command(
        std::string(KORVEL_TOOL_BINARY) + " train " + data_path + " --output " + net_path +
            " --epochs 2 --batch 256 --threads 2 --validation 10 --checkpoint-dir " + dir + "/korvel-train-checkpoints",
        status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    QuantisedNetwork q;
    std::string error;
    ASSERT_TRUE(read_network_file(net_path, q, error)) << error;
    EXPECT_NE(output.find("content hash " + network_hash_text(network_file_bytes(q))), std::string::npos) << output;
    EXPECT_NE(output.find("epoch   2/2"), std::string::npos) << output;
    ASSERT_TRUE(read_network_file(dir + "/korvel-train-checkpoints/epoch-002.bin", q, error)) << error;

    std::ofstream(data_path, std::ios::binary | std::ios::app) << "odd";
    const int refused = std::system(
        (std::string(KORVEL_TOOL_BINARY) + " train " + data_path + " --output " + net_path + " >/dev/null 2>&1")
            .c_str());
    EXPECT_TRUE(WIFEXITED(refused) && WEXITSTATUS(refused) == 1);
}

}  // namespace

// Results drawn with the win chance sigmoid(score / 150) give back a scale
// near 150, whatever the scores' spread.
TEST(NetworkTrainerTest, FittedScaleIsTheOneTheResultsFollow) {
    std::vector<TrainingPosition> data = synthetic_positions(40000, 31);
    std::vector<std::uint32_t> all;
    std::uint64_t state = 5;
    for (std::uint32_t i = 0; i < data.size(); i++) {
        TrainingPosition& p = data[i];
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        p.score = static_cast<std::int16_t>(static_cast<int>((state >> 33) % 1201) - 600);
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const double win = 1.0 / (1.0 + std::exp(-p.score / 150.0));
        const bool mover_won = static_cast<double>((state >> 33) % 1000000) < win * 1000000.0;
        p.result = static_cast<std::uint8_t>((mover_won == (p.side == 0)) ? 2 : 0);
        all.push_back(i);
    }
    EXPECT_NEAR(fit_result_scale(data, all), 150.0, 15.0);
}

// Records are held out in whole runs (a game's positions lie together in a
// data file), and in about the share asked for.
TEST(NetworkTrainerTest, HeldOutRecordsComeInWholeRunsOfTheShareAsked) {
    constexpr std::size_t RECORDS = 4000 * VALIDATION_RUN;
    for (const double percent : {2.0, 10.0}) {
        std::size_t held = 0;
        for (std::size_t i = 0; i < RECORDS; i++) {
            const bool out = is_validation_record(i, percent);
            held += out;
            if (i % VALIDATION_RUN != 0) {
                ASSERT_EQ(out, is_validation_record(i - 1, percent)) << i;
            }
        }
        const double share = 100.0 * static_cast<double>(held) / RECORDS;
        EXPECT_NEAR(share, percent, percent * 0.25) << percent;
    }
}
