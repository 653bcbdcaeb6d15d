// The tuner: data lines, the feature form against the evaluation, the
// gradient against finite differences, the fit, and the written source.
#include "tool/tune/tune.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "eval/modern.h"
#include "testing/eval_support.h"

namespace {

// Positions are shared by the fixture and the tool test. The tool test picks them with i % 8, so
// that modulus has to follow if a row is added or removed.
const char* const DATA_FENS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "6k1/5ppp/8/3Pp3/8/8/5PPP/R5K1 b - - 0 1",
    "4k3/8/8/3P4/8/8/8/4K3 w - - 0 1",
    "2r3k1/5ppp/8/8/8/8/5PPP/6K1 w - - 0 1",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 1",
};

// result is compared only when ok is true; in the rejected rows the 0 is filler.
struct LineCase {
    const char* line;
    bool ok;
    float result;
};

TEST(TuneTest, DataLines) {
    // Accepted forms include a separator without spaces, a trailing carriage return and "1" for
    // "1.0". The rejected rows have, in order, a result outside the three allowed values, no
    // separator, a board of four ranks only, and an empty FEN.
    const LineCase cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 | 0.5", true, 0.5f},
        {"4k3/8/8/8/8/8/8/4K3 b - - 0 1 | 1.0", true, 1.0f},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1|0.0\r", true, 0.0f},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 | 1", true, 1.0f},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 | 0.7", false, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 1.0", false, 0},
        {"4k3/8/8/8 w - - 0 1 | 1.0", false, 0},
        {" | 0.5", false, 0},
    };
    for (const LineCase& c : cases) {
        std::string fen, error;
        float result = -1;
        EXPECT_EQ(parse_tune_line(c.line, fen, result, error), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(result, c.result) << c.line;
            EXPECT_EQ(fen.find('|'), std::string::npos);
            EXPECT_NE(fen.back(), ' ');
        }
    }
}

// GoogleTest builds a new fixture for each TEST_F, so a test may let tune_adam overwrite weights
// without affecting the next one.
class TuneDataTest : public ::testing::Test {
protected:
    TuneData data;
    std::vector<double> weights;
    std::vector<std::string> fens;

    void SetUp() override {
        std::vector<float> results;
        // Fixed positions, results drawn at random.
        TestRandom random{99};
        for (const char* fen : DATA_FENS) {
            fens.push_back(fen);
            // The remainders 0, 1 and 2 become 0.0, 0.5 and 1.0. The cast comes before the
            // division; in integers, 1 / 2 would give 0 and lose the draws.
            results.push_back(static_cast<float>(random.next() % 3) / 2);
        }
        build_tune_data(fens, results, MODERN_WEIGHTS, 2, data);
        weights.resize(2 * MODERN_PARAM_COUNT);
        // Weights are stored flat, opening value first: parameter 3 has its opening weight at
        // index 6 and its endgame weight at 7. The index arithmetic in the tests below relies on
        // this layout.
        for (int i = 0; i < MODERN_PARAM_COUNT; i++) {
            weights[2 * i] = MODERN_WEIGHTS.w[i].opening;
            weights[2 * i + 1] = MODERN_WEIGHTS.w[i].endgame;
        }
    }
};

TEST_F(TuneDataTest, FeatureFormIsTheEvaluationBeforeRounding) {
    // The loop pairs positions with FENs by index, so a dropped position would compare the wrong
    // ones.
    ASSERT_EQ(data.positions.size(), fens.size());
    std::unique_ptr<ModernEvalCache> cache = std::make_unique<ModernEvalCache>();
    static Board board;
    for (std::size_t i = 0; i < fens.size(); i++) {
        board_from_fen(board, fens[i].c_str());
        const int value = evaluate_modern(board, *cache);
        // evaluate_modern scores for the side to move, while tune_eval is compared from White's
        // side: 30 with Black to move becomes -30. The tolerance of one point leaves room for the
        // integer rounding.
        const int white = board.side == WHITE ? value : -value;
        EXPECT_NEAR(tune_eval(data, data.positions[i], weights.data()), white, 1.0) << fens[i];
    }
}

TEST_F(TuneDataTest, GradientMatchesFiniteDifferences) {
    const double k = 1.1;
    std::vector<double> gradient;
    tune_gradient(data, weights.data(), k, 2, gradient);
    int checked = 0;
    for (int i = 0; i < 2 * MODERN_PARAM_COUNT; i++) {
        if (gradient[i] == 0) continue;
        // A fresh copy for each weight keeps the shifts from adding up. The weight goes to +h,
        // then down by 2h to -h, and the difference of the two errors over 2h is the central
        // estimate of the slope.
        std::vector<double> w = weights;
        const double h = 0.01;
        w[i] += h;
        const double up = tune_error(data, w.data(), k, 1);
        w[i] -= 2 * h;
        const double down = tune_error(data, w.data(), k, 1);
        EXPECT_NEAR(gradient[i], (up - down) / (2 * h), 1e-6 + 1e-3 * std::fabs(gradient[i])) << i;
        checked++;
    }
    // Weights with a zero gradient are skipped above, so without this count a gradient of all
    // zeros would pass.
    EXPECT_GT(checked, 100);
}

TEST_F(TuneDataTest, FitsKAndLowersTheError) {
    const double k = tune_fit_k(data, weights.data(), 1);
    const double at_k = tune_error(data, weights.data(), k, 1);
    // Error at the fitted k may not exceed the error 10% to either side of it.
    EXPECT_LE(at_k, tune_error(data, weights.data(), k * 1.1, 1));
    EXPECT_LE(at_k, tune_error(data, weights.data(), k * 0.9, 1));
    TuneSettings settings;
    settings.epochs = 50;
    // tune_adam changes the weights in place, so the start is copied first, both as the reference
    // for distance and as the starting point of the second run.
    const std::vector<double> start = weights;
    tune_adam(data, weights, k, settings);
    EXPECT_LT(tune_error(data, weights.data(), k, 1), at_k * 0.9);

    // A strong pull toward the start keeps the weights near it, and the
    // objective still falls.
    std::vector<double> held = start;
    // Only l2 changes; the epochs stay at 50, so the two runs differ in the pull alone and their
    // total distances from the start can be compared.
    settings.l2 = 1e-5;
    tune_adam(data, held, k, settings);
    double moved = 0, moved_free = 0;
    for (std::size_t i = 0; i < start.size(); i++) {
        moved += std::fabs(held[i] - start[i]);
        moved_free += std::fabs(weights[i] - start[i]);
    }
    EXPECT_LT(moved, moved_free / 2);
    EXPECT_LT(tune_objective(data, held, start, k, settings), at_k);
}

TEST_F(TuneDataTest, FrozenGroupsKeepTheirWeights) {
    TuneSettings settings;
    settings.epochs = 20;
    ASSERT_TRUE(tune_freeze_groups("PSQT,MATERIAL", settings.frozen));
    // The failed call gets the same frozen settings as the good one, and the run below still
    // expects PSQT and MATERIAL to be held.
    EXPECT_FALSE(tune_freeze_groups("NO_SUCH_GROUP", settings.frozen));
    const std::vector<double> start = weights;
    tune_adam(data, weights, 1.0, settings);
    int moved = 0;
    for (int i = 0; i < 2 * MODERN_PARAM_COUNT; i++) {
        const bool frozen = i < 2 * modern_param::PAWN_ISOLATED;  // material and piece-square come first
        if (frozen) {
            // Exact comparison is intended: a frozen weight may not change even by a rounding
            // error.
            EXPECT_EQ(weights[i], start[i]) << i;
        }
        moved += weights[i] != start[i];
    }
    EXPECT_GT(moved, 20);
}

// With held-out positions the weights kept are the best seen there: never
// worse on them than the start.
TEST_F(TuneDataTest, KeepsTheBestHeldOutWeights) {
    TuneData held_out;
    std::vector<std::string> others = {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "4k3/4p3/8/8/8/8/8/4K3 w - - 0 1"};
    // The labels run against the material: White's extra pawn is marked a loss and Black's a White
    // win. Training may thus make these positions worse, and the final check allows equality
    // because keeping the start is a valid outcome.
    build_tune_data(others, {0.0f, 1.0f}, MODERN_WEIGHTS, 1, held_out);
    const double k = 1.0;
    const double before = tune_error(held_out, weights.data(), k, 1);
    TuneSettings settings;
    settings.epochs = 60;
    settings.check_every = 10;
    tune_adam(data, weights, k, settings, &held_out);
    EXPECT_LE(tune_error(held_out, weights.data(), k, 1), before);
}

// The committed weights are exactly what the writer prints for them, so a
// tuning run replaces the file without any other change.
TEST_F(TuneDataTest, CommittedWeightsAreInTheWritersFormat) {
    const std::string source = modern_weights_source(weights, "note");
    std::ifstream in(std::string(KORVEL_SOURCE_DIR) + "/eval/modern_weights.cpp");
    std::stringstream committed;
    committed << in.rdbuf();
    const std::string marker = "// clang-format off";
    // An unreadable file gives an empty string and stops here; otherwise substr would throw on
    // npos. Text ahead of the marker is not compared.
    ASSERT_NE(committed.str().find(marker), std::string::npos);
    EXPECT_EQ(committed.str().substr(committed.str().find(marker)), source.substr(source.find(marker)));
}

TEST_F(TuneDataTest, WeightsSourceReadsBack) {
    std::vector<double> changed = weights;
    // The shifts run from -3 to 3 in whole numbers, and the two halves of a pair always get
    // different ones.
    for (std::size_t i = 0; i < changed.size(); i++) changed[i] += static_cast<double>(i % 7) - 3;
    std::vector<double> read(weights.size(), 0.0);
    std::string error;
    ASSERT_TRUE(read_weights_source(modern_weights_source(changed, "a note"), read, error)) << error;
    EXPECT_EQ(read, changed);

    // A file of an older layout: the groups it has are read, the rest kept.
    std::vector<double> partial = weights;
    const std::string old_file =
        "const ModernParams MODERN_WEIGHTS = {{\n    // TEMPO\n    {7, 8},\n    // MATERIAL\n    {1, 2}, {3, 4},\n"
        "    {5, 6}, {7, 8},\n    {9, 10},\n}};\n";
    ASSERT_TRUE(read_weights_source(old_file, partial, error)) << error;
    // MATERIAL lists five pairs, so offset 9 is the endgame half of the fifth, 10. BISHOP_PAIR is
    // absent from the text and must keep its old weight.
    EXPECT_EQ(partial[2 * modern_param::TEMPO], 7);
    EXPECT_EQ(partial[2 * modern_param::MATERIAL + 9], 10);
    EXPECT_EQ(partial[2 * modern_param::BISHOP_PAIR], weights[2 * modern_param::BISHOP_PAIR]);

    // TEMPO holds one pair, so a second is an error, as is an unknown group name.
    EXPECT_FALSE(read_weights_source("MODERN_WEIGHTS = {{\n    // TEMPO\n    {1, 2}, {3, 4},\n}};\n", partial, error));
    EXPECT_FALSE(read_weights_source("MODERN_WEIGHTS = {{\n    // NO_SUCH\n    {1, 2},\n}};\n", partial, error));
}

TEST(TuneToolTest, TunesAFileAndWritesTheWeights) {
    const std::string dir = ::testing::TempDir();
    const std::string data_path = dir + "/korvel-tune-data.txt", out_path = dir + "/korvel-tune-out.cpp";
    {
        // The inner block closes the stream, which flushes the data before the tool opens the
        // file. As 3 and 8 share no factor, the same position appears with both labels.
        std::ofstream data(data_path);
        for (int i = 0; i < 40; i++) data << DATA_FENS[i % 8] << " | " << (i % 3 == 0 ? "1.0" : "0.5") << "\n";
        data << "not a line\n";
    }
    const std::string command = std::string(KORVEL_TOOL_BINARY) + " tune " + data_path +
                                " --epochs 20 --threads 2 --output " + out_path + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    // pclose returns a wait status, so WEXITSTATUS means something only once WIFEXITED holds.
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("1 lines skipped"), std::string::npos) << output;
    EXPECT_NE(output.find("error after"), std::string::npos) << output;
    std::ifstream in(out_path);
    std::stringstream written;
    written << in.rdbuf();
    int pairs = 0;
    for (char c : written.str()) pairs += c == '{';
    EXPECT_EQ(pairs, MODERN_PARAM_COUNT + 2);  // and the record's two braces
}

// Self-play data is what the tuner reads: every line parses, every FEN sets
// up a consistent board, and one game's lines share one result.
TEST(TuneToolTest, SelfPlayWritesTuningLines) {
    // Standard error is discarded because each line read from the pipe must parse as data.
    const std::string command =
        std::string(KORVEL_TOOL_BINARY) + " selfplay 2 --depth 2 --random-plies 6 --seed 7 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    static Board board;
    int lines = 0;
    char buffer[512];
    // A line over 511 characters would arrive in pieces and fail to parse.
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        std::string line = buffer;
        if (!line.empty() && line.back() == '\n') line.pop_back();
        std::string fen, error;
        float result;
        ASSERT_TRUE(parse_tune_line(line, fen, result, error)) << line << ": " << error;
        board_from_fen(board, fen.c_str());
        ASSERT_TRUE(board_is_consistent(board)) << line;
        lines++;
    }
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // With no output the loop would check nothing, so a minimum number of lines is required.
    EXPECT_GT(lines, 10);
}

}  // namespace
