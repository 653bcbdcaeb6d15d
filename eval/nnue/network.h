// The network record the engine runs: its weights in aligned arrays, read
// from a file's bytes with every header field and the length checked, the
// content hash that names it, and the processor path its sums take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "eval/network_format.h"

namespace network {

// The code paths of the first layer's updates and the output's dot product.
// Every path gives the same integers; the fastest the processor has is
// chosen when a network is loaded.
enum class Path : std::uint8_t { PLAIN, SSE41, AVX2 };
inline constexpr const char* PATH_NAMES[] = {"plain", "sse4.1", "avx2"};

// Room for the largest layout's rows; a network of fewer buckets uses the
// first king_buckets * INPUTS of them.
struct Network {
    alignas(64) std::int16_t feature_weights[MAX_KING_BUCKETS * INPUTS * HIDDEN];
    alignas(64) std::int16_t feature_biases[HIDDEN];
    alignas(64) std::int16_t output_weights[OUTPUT_BUCKETS][2 * HIDDEN];
    std::int32_t output_biases[OUTPUT_BUCKETS];
    std::uint64_t hash;  // of the file's bytes
    Path path;
    int layout;  // the king layout's id (KING_LAYOUTS); 0 for a version-1 file
};

inline const KingLayout& king_layout_of(const Network& net) { return KING_LAYOUTS[net.layout]; }

// The fastest path this processor runs (PLAIN off x86-64).
Path best_path();
// Whether this processor runs the path.
bool path_supported(Path path);

// FNV-1a, 64 bits, of the file's bytes.
std::uint64_t content_hash(const unsigned char* bytes, std::size_t size);
// The short form in which the engine names a network: 12 hex digits.
std::string hash_text(std::uint64_t hash);

// Fills the record from a file's bytes and chooses best_path(). Returns an
// empty string on success, else the reason for refusing the bytes; a
// refused load leaves the record as it was.
std::string network_from_bytes(Network& net, const unsigned char* bytes, std::size_t size);
// The same from a file.
std::string network_from_file(Network& net, const char* path);

// The network built into the executable, read once on first use.
const Network& builtin_network();
// Its bytes (for the tools and the tests).
const unsigned char* builtin_network_bytes();
std::size_t builtin_network_size();

}  // namespace network
