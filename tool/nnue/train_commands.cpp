// korvel-tool train, net-check, datastats and synthdata: the network's
// training from self-play records and the checks around it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "eval/network_format.h"
#include "tool/commands.h"
#include "tool/nnue/network_file.h"
#include "tool/nnue/synthetic_data.h"
#include "tool/nnue/trainer.h"

namespace {

constexpr std::size_t AGREEMENT_POSITIONS = 200000;  // held-out positions the export is checked on

// Leaves one hardware thread free for the rest of the machine. The library may report 0 when it
// does not know the number, which gives one thread, as does a report of 1; a report of 8 gives 7.
int default_threads() {
    const unsigned n = std::thread::hardware_concurrency();
    return n > 1 ? static_cast<int>(n) - 1 : 1;
}

void print_agreement(const AgreementReport& a) {
    std::printf("against integer on %zu positions: largest difference %.2f cp, mean %.3f cp", a.positions,
                a.max_difference, a.mean_difference);
    if (a.overflows) std::printf(", %zu positions overflow the integer sums", a.overflows);
    std::printf("\n");
}

}  // namespace

// Reads the options, loads the records, trains from random or given weights, and writes the best
// epoch's network in integer form. Afterwards it compares that integer network with its float
// counterparts and prints a training record. The return value is the exit status: 2 for a wrong
// command line, 1 for data, a start network or an output that cannot be used, and 0 on success.
int tool_train(int argc, char** argv) {
    TrainSettings settings;
    settings.threads = default_threads();
    std::vector<std::string> inputs;
    std::string output, start;
    int king_layout = 0;
    for (int i = 0; i < argc; i++) {
        // An option that takes a value but stands last matches none of the branches below and ends
        // in the one for a leading dash, so it is reported as incomplete instead of being read as
        // a data file.
        const bool has_value = i + 1 < argc;
        const char* a = argv[i];
        if (std::strcmp(a, "--output") == 0 && has_value)
            output = argv[++i];
        else if (std::strcmp(a, "--epochs") == 0 && has_value)
            settings.epochs = std::atoi(argv[++i]);
        else if (std::strcmp(a, "--batch") == 0 && has_value)
            settings.batch = std::atoi(argv[++i]);
        else if (std::strcmp(a, "--lr") == 0 && has_value)
            settings.learning_rate = std::atof(argv[++i]);
        else if (std::strcmp(a, "--final-lr") == 0 && has_value)
            settings.final_rate_fraction = std::atof(argv[++i]);
        else if (std::strcmp(a, "--quantised-epochs") == 0 && has_value)
            settings.quantised_epochs = std::atoi(argv[++i]);
        else if (std::strcmp(a, "--wdl") == 0 && has_value)
            settings.wdl = std::atof(argv[++i]);
        else if (std::strcmp(a, "--scale") == 0 && has_value)
            settings.scale_cp = std::atof(argv[++i]);
        else if (std::strcmp(a, "--threads") == 0 && has_value)
            settings.threads = std::atoi(argv[++i]);
        else if (std::strcmp(a, "--validation") == 0 && has_value)
            settings.validation_percent = std::atof(argv[++i]);
        else if (std::strcmp(a, "--checkpoint-dir") == 0 && has_value)
            settings.checkpoint_dir = argv[++i];
        else if (std::strcmp(a, "--seed") == 0 && has_value)
            settings.seed = std::strtoull(argv[++i], nullptr, 10);
        else if (std::strcmp(a, "--deterministic") == 0)
            settings.deterministic = true;
        else if (std::strcmp(a, "--start") == 0 && has_value)
            start = argv[++i];
        else if (std::strcmp(a, "--layout") == 0 && has_value)
            king_layout = std::atoi(argv[++i]);
        else if (a[0] == '-') {
            std::fprintf(stderr, "train: unknown or incomplete option %s\n", a);
            return 2;
        } else
            inputs.push_back(a);
    }
    // Text that atoi cannot read becomes 0, so an unreadable epoch or batch count is caught here
    // as well. A scale of 0 is allowed: it asks for a fitted scale, which the training record
    // marks as such.
    if (inputs.empty() || output.empty() || settings.epochs < 1 || settings.batch < 1 || settings.wdl < 0 ||
        settings.wdl > 1 || settings.scale_cp < 0 || king_layout < 0 || king_layout >= network::KING_LAYOUT_COUNT) {
        std::fprintf(stderr,
                     "usage: korvel-tool train <data files...> --output net.bin [--epochs N] [--batch B] [--lr R]\n"
                     "       [--final-lr FRACTION] [--wdl LAMBDA] [--scale CP] [--threads T] [--validation PERCENT]\n"
                     "       [--quantised-epochs N] [--checkpoint-dir DIR] [--seed S] [--start net.bin|state.float]\n"
                     "       [--deterministic] [--layout 0..3 (king buckets and flip; 0: one bucket, no flip)]\n");
        return 2;
    }
    std::vector<TrainingPosition> data;
    std::string error;
    if (!read_training_files(inputs, data, error)) {
        std::fprintf(stderr, "train: %s\n", error.c_str());
        return 1;
    }
    // The random network is made in every case and replaced as a whole when a start network is
    // read, so the seed only decides the initial weights without --start.
    FloatNetwork net = float_network_random(settings.seed, king_layout);
    if (!start.empty() && !read_start_network(start, net, error)) {
        std::fprintf(stderr, "train: %s\n", error.c_str());
        return 1;
    }
    // Reading a start network brings its own layout along, which may differ from the one asked
    // for. Continuing from a network with several buckets therefore needs the matching --layout as
    // well, since the default is 0.
    if (net.layout != king_layout) {
        std::fprintf(stderr, "train: %s has king layout %d, not %d\n", start.c_str(), net.layout, king_layout);
        return 1;
    }
    std::printf(
        "train: %zu records from %zu files, %d threads, batch %d, lr %g (cosine to %g of it), wdl %g, "
        "%d quantised epochs, validation %g%%, king layout %d, seed %llu%s%s%s\n",
        data.size(), inputs.size(), settings.threads, settings.batch, settings.learning_rate,
        settings.final_rate_fraction, settings.wdl, settings.quantised_epochs, settings.validation_percent, king_layout,
        static_cast<unsigned long long>(settings.seed), settings.deterministic ? ", deterministic" : "",
        start.empty() ? "" : ", from ", start.c_str());
    // Training may run for a long time, and output sent to a pipe or file is buffered; the flush
    // makes the settings visible before it starts.
    std::fflush(stdout);
    const TrainResult result = train_network(data, settings, net, stdout);
    // At least one epoch was asked for, so an empty list means that there was nothing to train on.
    // Nothing has been written to the output path by then.
    if (result.epochs.empty()) {
        std::fprintf(stderr, "train: no usable training positions\n");
        return 1;
    }
    // Taken from the best epoch, which need not be the last one.
    const QuantisedNetwork quantised = quantise_network(result.best);
    if (!write_network_file(output, quantised, error)) {
        std::fprintf(stderr, "train: %s\n", error.c_str());
        return 1;
    }
    // Without held-out positions the check runs on the first training ones.
    std::vector<std::uint32_t> checked = result.validation;
    if (checked.empty())
        for (std::size_t i = 0; i < data.size() && checked.size() < AGREEMENT_POSITIONS; i++)
            if (training_position_usable(data[i])) checked.push_back(static_cast<std::uint32_t>(i));
    // The last epochs train through the stored weights; the float weights
    // behind them differ by their rounding.
    const AgreementReport agreement =
        compare_float_and_integer(dequantise_network(quantised), quantised, data, checked, AGREEMENT_POSITIONS);
    // Both reports use the same integer network and the same positions. The first shows what
    // integer arithmetic alone costs, the second also includes the rounding of the weights, so the
    // gap between them is the rounding's share.
    const AgreementReport unrounded =
        compare_float_and_integer(result.best, quantised, data, checked, AGREEMENT_POSITIONS);
    std::printf("\ntraining record\n");
    std::printf("  positions  %zu training, %zu held out, %zu unusable records skipped\n", result.train_positions,
                result.validation_positions, result.skipped_positions);
    // The scale is printed from the result and not from the settings, because the settings hold 0
    // when it was fitted.
    std::printf("  settings   epochs %d, batch %d, lr %g, wdl %g, scale %.1f cp%s, threads %d, seed %llu\n",
                settings.epochs, settings.batch, settings.learning_rate, settings.wdl, result.scale_cp,
                settings.scale_cp > 0 ? "" : " (fitted)", settings.threads,
                static_cast<unsigned long long>(settings.seed));
    std::printf("  epoch  train loss  validation loss\n");
    for (const EpochRecord& e : result.epochs)
        std::printf("  %5d  %.6f    %.6f%s\n", e.epoch, e.train_loss, e.validation_loss,
                    e.epoch == result.best_epoch ? "  best" : "");
    std::printf("  time       %.1f s\n", result.seconds);
    // The hash is taken over the bytes that write_network_file produces for the same network, so
    // it names the file just written.
    std::printf("  network    %s, epoch %d, content hash %s\n", output.c_str(), result.best_epoch,
                network_hash_text(network_file_bytes(quantised)).c_str());
    std::printf("  stored weights in float, ");
    print_agreement(agreement);
    std::printf("  unrounded weights in float, ");
    print_agreement(unrounded);
    return 0;
}

// Loads a network file and records, compares the integer evaluation with a float one, and then
// measures how far the network is from the stored search scores. The first two arguments have
// fixed places; from the third on, --float takes a path and anything else is read as the number of
// positions.
int tool_net_check(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: korvel-tool net-check <net.bin> <data> [positions] [--float state.float]\n");
        return 2;
    }
    std::string float_path;
    std::size_t limit = AGREEMENT_POSITIONS;
    for (int i = 2; i < argc; i++) {
        if (std::strcmp(argv[i], "--float") == 0 && i + 1 < argc)
            float_path = argv[++i];
        else
            limit = std::strtoull(argv[i], nullptr, 10);
    }
    QuantisedNetwork quantised;
    std::vector<TrainingPosition> data;
    std::string error;
    // The data is read only if the network was accepted, so error holds the reason of the first
    // failure.
    if (!read_network_file(argv[0], quantised, error) || !read_training_files({argv[1]}, data, error)) {
        std::fprintf(stderr, "net-check: %s\n", error.c_str());
        return 1;
    }
    // Without the float state the comparison is with the file's own weights
    // in float: what is left is the integer arithmetic's truncation.
    FloatNetwork net = dequantise_network(quantised);
    // A float state replaces the dequantised weights, and the comparison then includes the
    // rounding done when the file was made.
    if (!float_path.empty() && !read_float_state(float_path, net, error)) {
        std::fprintf(stderr, "net-check: %s\n", error.c_str());
        return 1;
    }
    // Holds positions in data, not copies of the records. Unusable records do not count towards
    // the limit, so the scan goes on past them until enough are found or the data ends.
    std::vector<std::uint32_t> indices;
    for (std::size_t i = 0; i < data.size() && indices.size() < limit; i++)
        if (training_position_usable(data[i])) indices.push_back(static_cast<std::uint32_t>(i));
    std::vector<unsigned char> bytes = network_file_bytes(quantised);
    std::printf("network %s, content hash %s, king layout %d\n", argv[0], network_hash_text(bytes).c_str(),
                quantised.layout);
    std::printf("%s in float, ", float_path.empty() ? "stored weights" : "float state");
    print_agreement(compare_float_and_integer(net, quantised, data, indices, limit));
    // How far the network is from the searches' scores.
    double error_sum = 0;
    // Both numbers are centipawns from the side to move's view, so they can be subtracted without
    // a sign change.
    for (std::uint32_t i : indices)
        error_sum += std::fabs(network_integer_value(quantised, data[i]).value - data[i].score);
    // Without a usable position the mean would divide by zero, so the line is left out.
    if (!indices.empty())
        std::printf("mean |network - search score| %.1f cp; loss (wdl 0) %.6f\n", error_sum / indices.size(),
                    network_loss(net, data, indices, 0.0, default_threads()));
    return 0;
}

// One pass over the usable records fills all the counters and gathers a key for each position; the
// duplicates are then found by sorting the keys. Shares and means are relative to the usable
// records, not to all that were read.
int tool_datastats(int argc, char** argv) {
    if (argc < 1) {
        std::fprintf(stderr, "usage: korvel-tool datastats <data files...>\n");
        return 2;
    }
    std::vector<TrainingPosition> data;
    std::string error;
    if (!read_training_files(std::vector<std::string>(argv, argv + argc), data, error)) {
        std::fprintf(stderr, "datastats: %s\n", error.c_str());
        return 1;
    }
    // The arrays are indexed by the record's own codes: results 0, 1 and 2 are a Black win, a draw
    // and a White win, and side 0 is White.
    std::size_t unusable = 0, results[3] = {}, sides[2] = {}, buckets[network::OUTPUT_BUCKETS] = {};
    constexpr int SCORE_EDGES[] = {-2000, -1000, -500, -300, -200, -100, -50,  -20, 0,
                                   20,    50,    100,  200,  300,  500,  1000, 2000};
    // The 17 edges divide the scores into 18 bins, the outer two being open-ended.
    constexpr int BINS = sizeof SCORE_EDGES / sizeof SCORE_EDGES[0] + 1;
    std::size_t histogram[BINS] = {};
    double abs_score = 0, plies = 0;
    std::vector<std::uint64_t> keys;
    keys.reserve(data.size());
    for (const TrainingPosition& p : data) {
        if (!training_position_usable(p)) {
            unusable++;
            continue;
        }
        results[p.result]++;
        sides[p.side]++;
        buckets[network::output_bucket(__builtin_popcountll(p.occupied))]++;
        // The bin is the number of edges not above the score. A score of 30 passes the ten edges
        // from -2000 to 20 and lands in bin 10, printed as 20 .. 49.
        int bin = 0;
        while (bin < BINS - 1 && p.score >= SCORE_EDGES[bin]) bin++;
        histogram[bin]++;
        abs_score += std::abs(p.score);
        plies += p.ply;
        // Copies the packed pieces into two 64-bit words; memcpy does this without relying on the
        // array's alignment.
        std::uint64_t halves[2];
        std::memcpy(halves, p.pieces, sizeof halves);
        // Covers occupancy, pieces and side to move but not score, result or ply, so one position
        // reached in two games counts as a duplicate even if the games ended differently.
        // Different positions could share a key by chance, which makes the distinct count an
        // estimate from below.
        keys.push_back((p.occupied * 0x9E3779B97F4A7C15ULL) ^ (halves[0] * 0xBF58476D1CE4E5B9ULL) ^
                       (halves[1] * 0x94D049BB133111EBULL) ^ p.side);
    }
    // Sorting brings equal keys together, which std::unique needs because it only drops
    // neighbours. A position seen three times leaves one key and adds two to the duplicates.
    std::sort(keys.begin(), keys.end());
    const std::size_t distinct = keys.empty() ? 0 : std::unique(keys.begin(), keys.end()) - keys.begin();
    const std::size_t n = data.size() - unusable;
    // Gives 0 instead of dividing by zero when no record is usable.
    auto share = [n](std::size_t k) { return n ? 100.0 * k / n : 0.0; };
    std::printf("records %zu (%.1f MB), unusable %zu\n", data.size(), data.size() * 32 / 1e6, unusable);
    std::printf("results   White won %.1f%%, draw %.1f%%, Black won %.1f%%\n", share(results[2]), share(results[1]),
                share(results[0]));
    std::printf("to move   White %.1f%%, Black %.1f%%\n", share(sides[0]), share(sides[1]));
    std::printf("duplicates %zu (%.2f%%), distinct positions %zu\n", n - distinct, share(n - distinct), distinct);
    std::printf("mean |score| %.1f cp, mean ply %.1f\n", n ? abs_score / n : 0.0, n ? plies / n : 0.0);
    std::printf("pieces bucket:");
    for (int b = 0; b < network::OUTPUT_BUCKETS; b++)
        std::printf(" %d-%d %.1f%%", 2 + 4 * b, 5 + 4 * b, share(buckets[b]));
    std::printf("\nscore (side to move):\n");
    // Inner bins run from the edge below up to one less than their own edge: bin 8 is printed as
    // -20 .. -1, and a score of 0 belongs to bin 9.
    for (int b = 0; b < BINS; b++) {
        char range[32];
        if (b == 0)
            std::snprintf(range, sizeof range, "< %d", SCORE_EDGES[0]);
        else if (b == BINS - 1)
            std::snprintf(range, sizeof range, ">= %d", SCORE_EDGES[BINS - 2]);
        else
            std::snprintf(range, sizeof range, "%d .. %d", SCORE_EDGES[b - 1], SCORE_EDGES[b] - 1);
        std::printf("  %14s %10zu %5.1f%%\n", range, histogram[b], share(histogram[b]));
    }
    return 0;
}

// Writes the positions as they lie in memory, one TrainingPosition after another with no header.
// The seed defaults to 1, so repeating the command without one plays the same games again.
int tool_synthdata(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: korvel-tool synthdata <output> <positions> [seed]\n");
        return 2;
    }
    const std::size_t count = std::strtoull(argv[1], nullptr, 10);
    const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    const std::vector<TrainingPosition> positions = synthetic_positions(count, seed);
    std::FILE* f = std::fopen(argv[0], "wb");
    // The order matters: the file is written only if it was opened, and closed only after a full
    // write. The close is part of the test because buffered data may fail to be written only then.
    if (!f || std::fwrite(positions.data(), sizeof(TrainingPosition), positions.size(), f) != positions.size() ||
        std::fclose(f) != 0) {
        std::fprintf(stderr, "synthdata: cannot write %s\n", argv[0]);
        return 1;
    }
    std::printf("%zu random-play positions scored by material written to %s\n", positions.size(), argv[0]);
    return 0;
}
