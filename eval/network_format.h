// The network evaluation's shape, its integer scales and its file layout,
// shared by the engine that runs the network and the tools that train and
// write it.
#pragma once
#include <cstdint>

namespace network {

// Inputs per view: (own or other colour) x kind x square, the squares of
// Black's view mirrored vertically so that each side sees itself at the bottom.
inline constexpr int INPUTS = 768;
inline constexpr int HIDDEN = 256;        // first-layer neurons per view
inline constexpr int OUTPUT_BUCKETS = 8;  // output layers chosen by the number of pieces
// Fixed-point scales: a first-layer value 1.0 is QA, an output weight 1.0 is
// QB, and the network's output 1.0 is SCALE centipawns.
inline constexpr int QA = 255;
inline constexpr int QB = 64;
inline constexpr int SCALE = 400;

inline constexpr std::uint32_t FILE_MAGIC = 0x4E4E564B;  // "KVNN" read little-endian
inline constexpr std::uint32_t FILE_VERSION = 1;

// A network file is this header, then, little-endian and without padding:
//   int16 feature_weights[INPUTS][HIDDEN]
//   int16 feature_biases[HIDDEN]
//   int16 output_weights[OUTPUT_BUCKETS][2 * HIDDEN]  (side to move's half first)
//   int32 output_biases[OUTPUT_BUCKETS]               (in units of QA * QB)
struct FileHeader {
    std::uint32_t magic;
    std::uint32_t version;
    std::uint32_t inputs;
    std::uint32_t hidden;
    std::uint32_t output_buckets;
    std::uint32_t qa;
    std::uint32_t qb;
    std::uint32_t scale;
};
static_assert(sizeof(FileHeader) == 32);

inline constexpr std::uint64_t FILE_BYTES = sizeof(FileHeader) + 2ull * INPUTS * HIDDEN + 2ull * HIDDEN +
                                            2ull * OUTPUT_BUCKETS * 2 * HIDDEN + 4ull * OUTPUT_BUCKETS;

// Kinds 0..5 are pawn, knight, bishop, rook, queen, king; colours 0 White,
// 1 Black; squares 0..63 with a1 = 0, h8 = 63.
inline constexpr int feature_index(int view, int colour, int kind, int square64) {
    const int relative_square = view == 0 ? square64 : square64 ^ 56;
    return ((colour == view ? 0 : 1) * 6 + kind) * 64 + relative_square;
}

// By the number of pieces on the board, kings included (2 to 32).
inline constexpr int output_bucket(int piece_count) {
    const int bucket = (piece_count - 2) / 4;
    return bucket < 0 ? 0 : (bucket >= OUTPUT_BUCKETS ? OUTPUT_BUCKETS - 1 : bucket);
}

// Squared clipped ReLU of the two accumulators (side to move's first) into
// the bucket's output, exactly as every code path computes it:
//   sum   = sum over i of c(us[i])^2 * w[i] + c(them[i])^2 * w[HIDDEN + i]
//           in 32 bits, where c(x) = clamp(x, 0, QA) and each c * w fits 16 bits
//   value = (sum / QA + bias) * SCALE / (QA * QB), divisions truncating.
inline constexpr int output_value(std::int32_t sum, std::int32_t bias) {
    return static_cast<int>((static_cast<std::int64_t>(sum / QA) + bias) * SCALE / (QA * QB));
}

}  // namespace network
