// korvel-tool random-net [--seed N] [--layout L] -o FILE: a network that plays sane chess
// before any training (it counts material) and is the same for the same seed.
//
// A piece kind is counted by a pair of neurons, both with bias B, whose own
// pieces of that kind add +d and -d: (B + n d)^2 - (B - n d)^2 = 4 B d n, so
// the squared activation counts linearly while neither clips. The other side's
// pair enters with the opposite output weight. The remaining neurons get small
// random weights, the other side's output weights again the negated own ones,
// so a position and its colour-mirrored twin are worth the same.
#include "tool/dev/random_net.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "eval/network_format.h"
#include "tool/commands.h"

namespace {

using namespace network;

struct SplitMix {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    int uniform(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1)); }
};

struct MaterialCounter {
    int centipawns;  // the kind's value
    int step;        // d: what one piece adds to the pair
    int pairs;
};
// Pawn, knight, bishop, rook, queen. Steps keep the usual counts unclipped.
constexpr MaterialCounter COUNTERS[5] = {{100, 8, 2}, {320, 32, 2}, {330, 32, 2}, {500, 32, 3}, {950, 40, 4}};
constexpr int PAIR_BIAS = 128;  // B

// A little more d on good squares (own view: rank 0 is the own back rank):
// pawns by how far they have come, knights and bishops towards the centre.
int square_bonus(int kind, int sq) {
    const int file = sq & 7, rank = sq >> 3;
    const int centre = 3 - (file < 4 ? 3 - file : file - 4) / 2 - (rank < 4 ? 3 - rank : rank - 4) / 2;
    if (kind == 0) return rank >= 4 ? rank - 3 : 0;
    if (kind == 1 || kind == 2) return centre - 1;
    return 0;
}

void put_u32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int i = 0; i < 4; i++) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void put_i16(std::vector<unsigned char>& out, int v) {
    const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
    out.push_back(static_cast<unsigned char>(u & 0xFF));
    out.push_back(static_cast<unsigned char>(u >> 8));
}

}  // namespace

std::vector<unsigned char> random_network_file(std::uint64_t seed, int king_layout) {
    SplitMix rng{seed};
    const int buckets = KING_LAYOUTS[king_layout].buckets;
    std::vector<int> feature(std::size_t(buckets) * INPUTS * HIDDEN), bias(HIDDEN), output(2 * HIDDEN);
    int neuron = 0;
    for (int kind = 0; kind < 5; kind++) {
        const MaterialCounter& m = COUNTERS[kind];
        // One piece is worth 4 B d w in the sum; the value is sum * SCALE / (QA * QA * QB).
        const double per_weight = 4.0 * PAIR_BIAS * m.step * SCALE / (double(QA) * QA * QB);
        const int w = static_cast<int>(m.centipawns / (m.pairs * per_weight) + 0.5);
        for (int p = 0; p < m.pairs; p++) {
            for (int k = 0; k < 2; k++, neuron++) {
                const int sign = k == 0 ? 1 : -1;
                bias[neuron] = PAIR_BIAS;
                for (int b = 0; b < buckets; b++)
                    for (int sq = 0; sq < 64; sq++)
                        feature[(b * INPUTS + kind * 64 + sq) * HIDDEN + neuron] =
                            sign * (m.step + square_bonus(kind, sq));
                output[neuron] = sign * w;
                output[HIDDEN + neuron] = -sign * w;
            }
        }
    }
    for (; neuron < HIDDEN; neuron++) {
        bias[neuron] = rng.uniform(0, 40);
        for (int row = 0; row < buckets * INPUTS; row++) feature[row * HIDDEN + neuron] = rng.uniform(-6, 6);
        output[neuron] = rng.uniform(-2, 2);
        output[HIDDEN + neuron] = -output[neuron];
    }

    const std::uint32_t version = king_layout == 0 ? FILE_VERSION : FILE_VERSION_LAYOUT;
    std::vector<unsigned char> out;
    out.reserve(file_bytes(version, buckets));
    for (std::uint32_t v : {FILE_MAGIC, version, std::uint32_t(INPUTS), std::uint32_t(HIDDEN),
                            std::uint32_t(OUTPUT_BUCKETS), std::uint32_t(QA), std::uint32_t(QB), std::uint32_t(SCALE)})
        put_u32(out, v);
    if (version == FILE_VERSION_LAYOUT) {
        put_u32(out, static_cast<std::uint32_t>(king_layout));
        put_u32(out, static_cast<std::uint32_t>(buckets));
    }
    for (int v : feature) put_i16(out, v);
    for (int v : bias) put_i16(out, v);
    for (int b = 0; b < OUTPUT_BUCKETS; b++)
        for (int v : output) put_i16(out, v);
    for (int b = 0; b < OUTPUT_BUCKETS; b++) put_u32(out, 0);
    return out;
}

int tool_random_net(int argc, char** argv) {
    std::uint64_t seed = 1;
    int king_layout = 0;
    const char* path = nullptr;
    bool bad = false;
    for (int i = 0; i < argc; i++) {
        if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--layout") == 0 && i + 1 < argc)
            king_layout = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc)
            path = argv[++i];
        else
            bad = true;
    }
    if (path == nullptr || bad || king_layout < 0 || king_layout >= KING_LAYOUT_COUNT) {
        std::fprintf(stderr, "usage: korvel-tool random-net [--seed N] [--layout 0..%d] -o FILE\n",
                     KING_LAYOUT_COUNT - 1);
        return 2;
    }
    const std::vector<unsigned char> bytes = random_network_file(seed, king_layout);
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        std::fprintf(stderr, "random-net: cannot write %s\n", path);
        if (file != nullptr) std::fclose(file);
        return 1;
    }
    std::fclose(file);
    std::printf("wrote %s (%zu bytes)\n", path, bytes.size());
    return 0;
}
