// The trainer's side of the king layouts: the engine and the trainer's
// reference give one integer in every layout, the float model follows the
// stored weights, its gradient reaches the king's bucket, files and float
// states round-trip with their layout, and the command trains a bucketed
// network the engine loads.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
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
#include "tool/dev/random_net.h"
#include "tool/nnue/board_record.h"
#include "tool/nnue/network_file.h"
#include "tool/nnue/synthetic_data.h"
#include "tool/nnue/trainer.h"
#include "tool/nnue/trainer_test_support.h"

namespace {

using namespace network;

constexpr double TRUNCATION_BOUND_CP = 1.1;  // as for the one-bucket network

// Spread-out weights in every bucket, so that the buckets differ and the
// activation clips on both sides.
FloatNetwork spread_layout_network(std::uint64_t seed, int layout) {
    FloatNetwork net = float_network_random(seed, layout);
    const FloatOffsets o = float_offsets(layout);
    std::mt19937_64 rng(seed);
    for (int i = o.output_weights; i < o.size; i++)
        net.params[i] = static_cast<float>(static_cast<int>(rng() % 241) - 120) / 64.0f;
    for (int i = 0; i < o.output_weights; i++) net.params[i] *= 1.6f;
    return net;
}

// Two implementations of each layout's rows: the engine's (from the board)
// and the trainer's reference (from the record), on random-net files.
TEST(KingLayoutTrainer, EngineAndTrainerEvaluateAlikeInEveryLayout) {
    tool_init();
    for (int layout = 0; layout < KING_LAYOUT_COUNT; layout++) {
        SCOPED_TRACE("layout " + std::to_string(layout));
        const std::vector<unsigned char> bytes = random_network_file(3 + layout, layout);
        ASSERT_EQ(bytes.size(),
                  file_bytes(layout == 0 ? FILE_VERSION : FILE_VERSION_LAYOUT, KING_LAYOUTS[layout].buckets));
        auto engine_net = std::make_unique<Network>();
        ASSERT_EQ(network::network_from_bytes(*engine_net, bytes.data(), bytes.size()), "");
        ASSERT_EQ(engine_net->layout, layout);
        QuantisedNetwork q;
        std::string error;
        ASSERT_TRUE(network_from_bytes(bytes, q, error)) << error;
        ASSERT_EQ(q.layout, layout);
        EXPECT_EQ(network_file_bytes(q), bytes);
        EXPECT_EQ(network_file_bytes(quantise_network(dequantise_network(q))), bytes);
        int compared = 0;
        random_games(12, 11 + layout, [&](const Board& board, int) {
            const IntegerEvaluation reference = network_integer_value(q, training_position_from_board(board, 0, 1, 0));
            ASSERT_FALSE(reference.accumulator_overflow || reference.sum_overflow);
            ASSERT_EQ(evaluate_board(*engine_net, board), reference.value) << board_to_fen(board, 1);
            compared++;
        });
        EXPECT_GT(compared, 1500);
    }
}

TEST(KingLayoutTrainer, IntegerValueFollowsTheFloatValueInEveryLayout) {
    const std::vector<TrainingPosition> data = synthetic_positions(3000, 11);
    for (int layout = 1; layout < KING_LAYOUT_COUNT; layout++) {
        const QuantisedNetwork q = quantise_network(spread_layout_network(layout, layout));
        const FloatNetwork stored = dequantise_network(q);
        ASSERT_EQ(stored.layout, layout);
        for (const TrainingPosition& p : data) {
            const IntegerEvaluation e = network_integer_value(q, p);
            ASSERT_FALSE(e.accumulator_overflow || e.sum_overflow);
            ASSERT_NEAR(e.value, float_network_value(stored, p), TRUNCATION_BOUND_CP) << "layout " << layout;
        }
    }
}

TEST(KingLayoutTrainer, GradientReachesTheKingsBucketAndMatchesFiniteDifferences) {
    const std::vector<TrainingPosition> data = synthetic_positions(60, 3);
    for (const int layout : {2, 3}) {
        FloatNetwork net = float_network_random(5, layout);
        const FloatOffsets o = float_offsets(layout);
        for (int i = o.output_weights; i < o.size; i++) net.params[i] *= 8.0f;
        std::mt19937_64 rng(9);
        int checked = 0, unused_checked = 0;
        for (int k = 0; k < 60; k += 6) {
            const TrainingPosition& p = data[k];
            std::vector<float> grad(o.size, 0.0f);
            network_sample_gradient(net, p, 0.3, grad);
            PlacedPiece pieces[32];
            const int count = training_pieces(p, pieces);
            const int piece = static_cast<int>(rng() % count);
            const int neuron = static_cast<int>(rng() % HIDDEN);
            for (int view = 0; view < 2; view++) {
                const KingView king = training_king_view(layout, pieces, count, view);
                const int row = feature_row(king, view, pieces[piece].colour, pieces[piece].kind, pieces[piece].square);
                const int index = o.feature_weights + row * HIDDEN + neuron;
                const float h = 1e-3f, saved = net.params[index];
                std::vector<float> scratch(o.size, 0.0f);
                net.params[index] = saved + h;
                const double up = network_sample_gradient(net, p, 0.3, scratch);
                net.params[index] = saved - h;
                const double down = network_sample_gradient(net, p, 0.3, scratch);
                net.params[index] = saved;
                const double numeric = (up - down) / (2 * h);
                // Float sums over both views round more than the one view checked
                // for one bucket; a wrong row is off by all of it, not a percent.
                EXPECT_NEAR(grad[index], numeric, 1e-2 * std::fabs(numeric) + 2e-5) << "position " << k;
                // The same piece in another bucket (where no piece of either
                // view is) has no say in this position.
                const int other = (row + INPUTS) % (KING_LAYOUTS[layout].buckets * INPUTS);
                bool used = false;
                for (int v = 0; v < 2; v++)
                    for (int q = 0; q < count; q++)
                        used |= feature_row(training_king_view(layout, pieces, count, v), v, pieces[q].colour,
                                            pieces[q].kind, pieces[q].square) == other;
                if (!used) {
                    EXPECT_EQ(grad[o.feature_weights + other * HIDDEN + neuron], 0.0f);
                    unused_checked++;
                }
                checked++;
            }
        }
        EXPECT_EQ(checked, 20);
        EXPECT_GT(unused_checked, 10);
    }
}

TEST(KingLayoutTrainer, FloatStatesKeepTheirLayout) {
    const std::string path = ::testing::TempDir() + "/korvel-layout-state.float";
    std::string error;
    for (const int layout : {0, 1, 3}) {
        const FloatNetwork net = spread_layout_network(8, layout);
        ASSERT_TRUE(write_float_state(path, net, error)) << error;
        FloatNetwork back;
        ASSERT_TRUE(read_start_network(path, back, error)) << error;
        EXPECT_EQ(back.layout, layout);
        EXPECT_EQ(back.params, net.params);
    }
}

// A tiny run with four buckets: the file the engine loads, the hash
// printed its own; a start network of another layout is refused.
TEST(KingLayoutTrainer, TrainCommandWritesABucketedNetworkTheEngineLoads) {
    const std::string dir = ::testing::TempDir();
    const std::string data_path = dir + "/korvel-layout-data.bin", net_path = dir + "/korvel-layout-net.bin";
    const std::vector<TrainingPosition> data = synthetic_positions(6000, 31);
    write_records(data_path, data);
    int status = 0;
    const std::string output =
        run_command(std::string(KORVEL_TOOL_BINARY) + " train " + data_path + " --output " + net_path +
                        " --epochs 2 --batch 256 --threads 2 --validation 10 --layout 2",
                    status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("king layout 2"), std::string::npos) << output;
    auto engine_net = std::make_unique<Network>();
    ASSERT_EQ(network_from_file(*engine_net, net_path.c_str()), "");
    EXPECT_EQ(engine_net->layout, 2);
    EXPECT_NE(output.find("content hash " + hash_text(engine_net->hash)), std::string::npos) << output;

    run_command(std::string(KORVEL_TOOL_BINARY) + " train " + data_path + " --output " + dir +
                    "/korvel-layout-other.bin --epochs 1 --layout 1 --start " + net_path,
                status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    run_command(std::string(KORVEL_TOOL_BINARY) + " train " + data_path + " --output " + net_path + " --layout 4",
                status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
}

}  // namespace
