// The network evaluation's shape, its integer scales and its file layout,
// shared by the engine that runs the network and the tools that train and
// write it.
#pragma once
#include <array>
#include <cstdint>

namespace network {

// Inputs per view and king bucket: (own or other colour) x kind x square, the
// squares of Black's view mirrored vertically so that each side sees itself at
// the bottom.
inline constexpr int INPUTS = 768;
inline constexpr int HIDDEN = 256;        // first-layer neurons per view
inline constexpr int OUTPUT_BUCKETS = 8;  // output layers chosen by the number of pieces
// Fixed-point scales: a first-layer value 1.0 is QA, an output weight 1.0 is
// QB, and the network's output 1.0 is SCALE centipawns.
inline constexpr int QA = 255;
inline constexpr int QB = 64;
inline constexpr int SCALE = 400;

inline constexpr std::uint32_t FILE_MAGIC = 0x4E4E564B;  // "KVNN" read little-endian
// Version 1 is a network of layout 0 (one king bucket, no flip), and is what
// a layout-0 network is written as; version 2 adds the king layout's id and
// its bucket count to the header.
inline constexpr std::uint32_t FILE_VERSION = 1;
inline constexpr std::uint32_t FILE_VERSION_LAYOUT = 2;

// King layouts: each view's own king square (in that view's orientation)
// picks one of `buckets` first layers of INPUTS rows, and with `mirrored` a
// king on files e-h flips the view's squares a<->h so that the king always
// stands on files a-d. bucket_of is indexed by the king's square in the
// view's orientation before the flip.
struct KingLayout {
    int buckets;
    bool mirrored;
    std::array<std::uint8_t, 64> bucket_of;
};

// Rank groups of the own king: the back rank, the second, the third and
// fourth, the rest.
inline constexpr int rank_group(int rank) { return rank == 0 ? 0 : rank == 1 ? 1 : rank <= 3 ? 2 : 3; }

inline constexpr KingLayout make_king_layout(int id) {
    KingLayout layout{1, id > 0, {}};
    if (id == 2) layout.buckets = 4;
    if (id == 3) layout.buckets = 8;
    for (int sq = 0; sq < 64; sq++) {
        const int rank = sq >> 3, file = sq & 7;
        const int folded = file >= 4 ? 7 - file : file;  // files a-d after the flip
        int bucket = 0;
        if (id == 2) bucket = rank_group(rank);
        // The corners (files a, b and after the flip g, h), where kings
        // castle, apart from the centre files.
        if (id == 3) bucket = rank_group(rank) * 2 + (folded >= 2 ? 1 : 0);
        layout.bucket_of[sq] = static_cast<std::uint8_t>(bucket);
    }
    return layout;
}

// By id: 0 as version 1 (one bucket, no flip); 1 the flip alone; 2 the flip
// and four buckets by rank groups; 3 the flip and eight buckets (corner or
// centre files x rank groups).
inline constexpr int KING_LAYOUT_COUNT = 4;
inline constexpr std::array<KingLayout, KING_LAYOUT_COUNT> KING_LAYOUTS = {make_king_layout(0), make_king_layout(1),
                                                                           make_king_layout(2), make_king_layout(3)};
inline constexpr int MAX_KING_BUCKETS = 8;
static_assert(KING_LAYOUTS[0].buckets == 1 && !KING_LAYOUTS[0].mirrored);
static_assert(KING_LAYOUTS[2].bucket_of[6] == 0 && KING_LAYOUTS[2].bucket_of[12] == 1 &&
              KING_LAYOUTS[2].bucket_of[63] == 3);
static_assert(KING_LAYOUTS[3].bucket_of[6] == 0 && KING_LAYOUTS[3].bucket_of[4] == 1 &&
              KING_LAYOUTS[3].bucket_of[56] == 6 && KING_LAYOUTS[3].bucket_of[59] == 7);
static_assert(KING_LAYOUTS[3].buckets <= MAX_KING_BUCKETS);

// A network file is this header, then, little-endian and without padding:
//   version 2 only: uint32 layout, uint32 king_buckets (checked against the layout)
//   int16 feature_weights[king_buckets * INPUTS][HIDDEN]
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
inline constexpr std::uint64_t LAYOUT_HEADER_BYTES = 8;  // version 2's layout and bucket count

// The size of a file of the version and bucket count.
inline constexpr std::uint64_t file_bytes(std::uint32_t version, int king_buckets) {
    return sizeof(FileHeader) + (version >= FILE_VERSION_LAYOUT ? LAYOUT_HEADER_BYTES : 0) +
           2ull * king_buckets * INPUTS * HIDDEN + 2ull * HIDDEN + 2ull * OUTPUT_BUCKETS * 2 * HIDDEN +
           4ull * OUTPUT_BUCKETS;
}
// A version-1 file.
inline constexpr std::uint64_t FILE_BYTES = file_bytes(FILE_VERSION, 1);

// Kinds 0..5 are pawn, knight, bishop, rook, queen, king; colours 0 White,
// 1 Black; squares 0..63 with a1 = 0, h8 = 63.
inline constexpr int feature_index(int view, int colour, int kind, int square64) {
    const int relative_square = view == 0 ? square64 : square64 ^ 56;
    return ((colour == view ? 0 : 1) * 6 + kind) * 64 + relative_square;
}

// What a view's own king decides for the view's rows: the first row of its
// bucket and the file flip (7 or 0) of its squares.
struct KingView {
    int row_base;
    int flip;
};

// A view's choice from its own king's square64 (in the board's orientation,
// a1 = 0), read in the view's orientation.
inline constexpr KingView king_view(const KingLayout& layout, int view, int king_square64) {
    const int relative = view == 0 ? king_square64 : king_square64 ^ 56;
    return {layout.bucket_of[relative] * INPUTS, layout.mirrored && (relative & 7) >= 4 ? 7 : 0};
}

// The row of a piece in a view whose king decides k (feature_index with the
// flip on the square's file bits, in the king's bucket).
inline constexpr int feature_row(KingView k, int view, int colour, int kind, int square64) {
    return k.row_base + (feature_index(view, colour, kind, square64) ^ k.flip);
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
