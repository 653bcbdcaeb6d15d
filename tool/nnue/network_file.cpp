// The network file in the engine's integer format and its plain evaluation.
#include "tool/nnue/network_file.h"

#include <cstdio>
#include <type_traits>

#include "eval/nnue/network.h"

namespace {

using namespace network;

// Shifts the bytes out lowest first, so the file is the same whatever the host's byte order.
// Signed values pass through their unsigned type to keep their bit pattern: the 16-bit value -2
// becomes 0xFFFE and is written as FE FF.
template <typename T>
void put_little_endian(std::vector<unsigned char>& out, const std::vector<T>& values) {
    for (const T v : values) {
        const auto u = static_cast<std::make_unsigned_t<T>>(v);
        for (std::size_t b = 0; b < sizeof(T); b++) out.push_back(static_cast<unsigned char>(u >> (8 * b)));
    }
}

// Fills values to the size it already has and returns the offset just past the last byte read, so
// that calls can be chained through the file's arrays. There is no bounds check here: the caller
// has to size the vector and verify the length of the input first.
template <typename T>
std::size_t get_little_endian(const std::vector<unsigned char>& in, std::size_t at, std::vector<T>& values) {
    for (T& v : values) {
        std::make_unsigned_t<T> u = 0;
        for (std::size_t b = 0; b < sizeof(T); b++)
            u = static_cast<std::make_unsigned_t<T>>(u | (static_cast<std::make_unsigned_t<T>>(in[at++]) << (8 * b)));
        v = static_cast<T>(u);
    }
    return at;
}

// Needs four bytes from at onwards. The top byte is widened to unsigned before its shift, because
// a byte of 128 or more would otherwise be moved into the sign bit of an int.
std::uint32_t get_u32(const std::vector<unsigned char>& in, std::size_t at) {
    return in[at] | (in[at + 1] << 8) | (in[at + 2] << 16) | (static_cast<std::uint32_t>(in[at + 3]) << 24);
}

}  // namespace

// The array sizes set here are what get_little_endian uses to decide how much to read, so they
// have to agree with file_bytes for the same layout.
QuantisedNetwork quantised_network_zero(int layout) {
    QuantisedNetwork net;
    net.layout = layout;
    net.feature_weights.assign(std::size_t(KING_LAYOUTS[layout].buckets) * INPUTS * HIDDEN, 0);
    net.feature_biases.assign(HIDDEN, 0);
    net.output_weights.assign(OUTPUT_BUCKETS * 2 * HIDDEN, 0);
    net.output_biases.assign(OUTPUT_BUCKETS, 0);
    return net;
}

std::vector<unsigned char> network_file_bytes(const QuantisedNetwork& net) {
    const std::uint32_t version = net.layout == 0 ? FILE_VERSION : FILE_VERSION_LAYOUT;
    std::vector<unsigned char> out;
    out.reserve(file_bytes(version, KING_LAYOUTS[net.layout].buckets));
    // The order of these eight fields is repeated by the expected and names arrays in
    // network_from_bytes; a change to one has to be made in the others.
    std::vector<std::uint32_t> header = {FILE_MAGIC, version, INPUTS, HIDDEN, OUTPUT_BUCKETS, QA, QB, SCALE};
    // Only the layout version carries the two extra fields, the layout's id and then its bucket
    // count. A layout-0 network goes straight from the scale to the feature weights.
    if (version == FILE_VERSION_LAYOUT) {
        header.push_back(static_cast<std::uint32_t>(net.layout));
        header.push_back(static_cast<std::uint32_t>(KING_LAYOUTS[net.layout].buckets));
    }
    put_little_endian(out, header);
    put_little_endian(out, net.feature_weights);
    put_little_endian(out, net.feature_biases);
    put_little_endian(out, net.output_weights);
    put_little_endian(out, net.output_biases);
    return out;
}

// Every check comes before net is assigned, so a refused file leaves the caller's network as it
// was and only sets error.
bool network_from_bytes(const std::vector<unsigned char>& bytes, QuantisedNetwork& net, std::string& error) {
    if (bytes.size() < sizeof(FileHeader)) {
        error = "shorter than its header (" + std::to_string(bytes.size()) + " bytes)";
        return false;
    }
    const std::uint32_t version = get_u32(bytes, 4);
    // A version other than the two known ones is compared with FILE_VERSION, so it fails in the
    // loop below like any other wrong field and the message names both numbers.
    const std::uint32_t expected[8] = {FILE_MAGIC,
                                       version == FILE_VERSION_LAYOUT ? FILE_VERSION_LAYOUT : FILE_VERSION,
                                       INPUTS,
                                       HIDDEN,
                                       OUTPUT_BUCKETS,
                                       QA,
                                       QB,
                                       SCALE};
    const char* const names[8] = {"magic", "version", "inputs", "hidden", "output buckets", "QA", "QB", "scale"};
    for (int i = 0; i < 8; i++) {
        const std::uint32_t found = get_u32(bytes, 4 * i);
        if (found != expected[i]) {
            error = std::string(names[i]) + " " + std::to_string(found) + ", expected " + std::to_string(expected[i]);
            return false;
        }
    }
    std::uint32_t layout = 0;
    std::size_t at = sizeof(FileHeader);
    if (version == FILE_VERSION_LAYOUT) {
        if (bytes.size() < sizeof(FileHeader) + LAYOUT_HEADER_BYTES) {
            error = "shorter than a version 2 header (" + std::to_string(bytes.size()) + " bytes)";
            return false;
        }
        layout = get_u32(bytes, at);
        const std::uint32_t buckets = get_u32(bytes, at + 4);
        // The id has to be in range before it indexes KING_LAYOUTS in the bucket check and in the
        // size calculation.
        if (layout >= static_cast<std::uint32_t>(KING_LAYOUT_COUNT)) {
            error =
                "king layout " + std::to_string(layout) + ", expected 0 to " + std::to_string(KING_LAYOUT_COUNT - 1);
            return false;
        }
        // The bucket count follows from the layout, so storing it as well lets a file made with a
        // different table for the same id be refused.
        if (buckets != static_cast<std::uint32_t>(KING_LAYOUTS[layout].buckets)) {
            error = "king buckets " + std::to_string(buckets) + ", expected " +
                    std::to_string(KING_LAYOUTS[layout].buckets) + " for king layout " + std::to_string(layout);
            return false;
        }
        at += LAYOUT_HEADER_BYTES;
    }
    // The length must match exactly. This is what lets the four reads below run without bounds
    // checks, and it also refuses trailing bytes.
    const std::uint64_t size = file_bytes(version, KING_LAYOUTS[layout].buckets);
    if (bytes.size() != size) {
        error = std::to_string(bytes.size()) + " bytes, expected " + std::to_string(size);
        return false;
    }
    net = quantised_network_zero(static_cast<int>(layout));
    at = get_little_endian(bytes, at, net.feature_weights);
    at = get_little_endian(bytes, at, net.feature_biases);
    at = get_little_endian(bytes, at, net.output_weights);
    get_little_endian(bytes, at, net.output_biases);
    return true;
}

bool write_network_file(const std::string& path, const QuantisedNetwork& net, std::string& error) {
    const std::vector<unsigned char> bytes = network_file_bytes(net);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot write " + path;
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The close comes first in the condition so that it happens even after a short write. Its
    // result counts because buffered bytes may only reach the disk, and fail, at that point.
    if (std::fclose(f) != 0 || !ok) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool read_network_file(const std::string& path, QuantisedNetwork& net, std::string& error) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot open " + path;
        return false;
    }
    std::vector<unsigned char> bytes;
    unsigned char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    // The parser knows nothing of the file's name, so the path is put in front of its reason here.
    if (!network_from_bytes(bytes, net, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

std::string network_hash_text(const std::vector<unsigned char>& bytes) {
    return network::hash_text(network::content_hash(bytes.data(), bytes.size()));
}

// Kind 5 is the king, and view is a colour, 0 for White and 1 for Black.
KingView training_king_view(int layout, const PlacedPiece* pieces, int count, int view) {
    int king = 0;
    for (int p = 0; p < count; p++)
        if (pieces[p].kind == 5 && pieces[p].colour == view) king = pieces[p].square;
    return king_view(KING_LAYOUTS[layout], view, king);
}

IntegerEvaluation network_integer_value(const QuantisedNetwork& net, const TrainingPosition& position) {
    PlacedPiece pieces[32];
    const int count = training_pieces(position, pieces);
    IntegerEvaluation result{0, false, false};
    // accumulators[0] is the side to move's view.
    std::int32_t accumulators[2][HIDDEN];
    for (int side = 0; side < 2; side++) {
        // With Black to move, side 0 takes view 1 and side 1 takes view 0. The mover's accumulator
        // therefore always meets the first half of the output weights.
        const int view = side == 0 ? position.side : 1 - position.side;
        for (int i = 0; i < HIDDEN; i++) accumulators[side][i] = net.feature_biases[i];
        const KingView king = training_king_view(net.layout, pieces, count, view);
        for (int p = 0; p < count; p++) {
            const int feature = feature_row(king, view, pieces[p].colour, pieces[p].kind, pieces[p].square);
            const std::int16_t* row = &net.feature_weights[feature * HIDDEN];
            for (int i = 0; i < HIDDEN; i++) accumulators[side][i] += row[i];
        }
        // The sums are kept in 32 bits so that leaving the 16-bit range can be seen. Only the
        // finished sum is tested, not the partial sums after each piece.
        for (int i = 0; i < HIDDEN; i++)
            if (accumulators[side][i] < -32768 || accumulators[side][i] > 32767) result.accumulator_overflow = true;
    }
    const int bucket = output_bucket(count);
    const std::int16_t* weights = &net.output_weights[bucket * 2 * HIDDEN];
    std::int64_t sum = 0;
    for (int side = 0; side < 2; side++) {
        for (int i = 0; i < HIDDEN; i++) {
            const std::int32_t x = accumulators[side][i];
            // Clips to 0..QA; the next line multiplies by the result twice, so the activation is
            // the square of the clipped sum. A negative sum contributes nothing.
            const std::int32_t c = x < 0 ? 0 : (x > QA ? QA : x);
            sum += (c * weights[side * HIDDEN + i]) * c;
        }
    }
    // The 64-bit sum exists for this test. The cast below keeps only 32 bits, so callers must look
    // at the flag before they use the value.
    if (sum < INT32_MIN || sum > INT32_MAX) result.sum_overflow = true;
    result.value = output_value(static_cast<std::int32_t>(sum), net.output_biases[bucket]);
    return result;
}
