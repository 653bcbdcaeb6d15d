// Reading a network file into the engine's record, and the content hash
// that names it.
#include "eval/nnue/network.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "base/fatal_error.h"

namespace network {

namespace {

// Each byte is widened to 32 bits before its shift, since a top byte of 0x80 or more shifted as an
// int would reach the sign bit.
std::uint32_t read_u32(const unsigned char* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// Goes through uint16_t so that the sign comes from bit 15: the bytes FF FF make 65535, which
// becomes -1.
std::int16_t read_i16(const unsigned char* p) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

// Little-endian int16 values into a record array, whatever the host's order.
const unsigned char* read_i16s(const unsigned char* p, std::int16_t* out, std::size_t count) {
    for (std::size_t i = 0; i < count; i++, p += 2) out[i] = read_i16(p);
    // Returns the first byte after the values, where the next array of the file starts.
    return p;
}

std::string field_reason(const char* name, std::uint32_t found, std::uint32_t expected) {
    char text[96];
    std::snprintf(text, sizeof text, "%s is %u, expected %u", name, found, expected);
    return text;
}

}  // namespace

Path best_path() {
#if defined(__x86_64__)
    __builtin_cpu_init();
    // Widest path first: a processor with AVX2 also reports SSE4.1 and would otherwise stop at the
    // narrower one.
    if (__builtin_cpu_supports("avx2")) return Path::AVX2;
    if (__builtin_cpu_supports("sse4.1")) return Path::SSE41;
#endif
    return Path::PLAIN;
}

// Relies on the Path values rising from PLAIN through SSE41 to AVX2, each processor path implying
// those below it.
bool path_supported(Path path) { return path <= best_path(); }

// 64-bit FNV-1a: the xor comes before the multiplication, which wraps modulo 2^64. With no bytes
// the result is the starting constant.
std::uint64_t content_hash(const unsigned char* bytes, std::size_t size) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < size; i++) {
        h ^= bytes[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

// Keeps the low 48 bits as 12 padded hex digits: 0xcbf29ce484222325 gives "9ce484222325".
std::string hash_text(std::uint64_t hash) {
    char text[16];
    std::snprintf(text, sizeof text, "%012llx", static_cast<unsigned long long>(hash & 0xFFFFFFFFFFFFull));
    return text;
}

// Returns an empty string on success, else the reason for the refusal. Every check comes before
// the first write to net, so a refused file leaves the network already held there intact.
std::string network_from_bytes(Network& net, const unsigned char* bytes, std::size_t size) {
    if (size < sizeof(FileHeader)) return "file too short for a network header (" + std::to_string(size) + " bytes)";
    const std::uint32_t magic = read_u32(bytes);
    if (magic != FILE_MAGIC) return "not a Korvel network (bad magic)";
    const std::uint32_t version = read_u32(bytes + 4);
    if (version != FILE_VERSION && version != FILE_VERSION_LAYOUT) {
        char text[96];
        std::snprintf(text, sizeof text, "version is %u, expected %u or %u", version, FILE_VERSION,
                      FILE_VERSION_LAYOUT);
        return text;
    }
    struct Field {
        const char* name;
        std::uint32_t expected;
    };
    // In file order, since the loop finds entry i at byte 8 + 4 * i: inputs at 8, scale at 28.
    const Field fields[] = {
        {"inputs", static_cast<std::uint32_t>(INPUTS)},
        {"hidden size", static_cast<std::uint32_t>(HIDDEN)},
        {"output buckets", static_cast<std::uint32_t>(OUTPUT_BUCKETS)},
        {"QA", static_cast<std::uint32_t>(QA)},
        {"QB", static_cast<std::uint32_t>(QB)},
        {"scale", static_cast<std::uint32_t>(SCALE)},
    };
    for (int i = 0; i < 6; i++) {
        const std::uint32_t found = read_u32(bytes + 8 + 4 * i);
        if (found != fields[i].expected) return field_reason(fields[i].name, found, fields[i].expected);
    }
    // A version-1 file names no layout and is read as layout 0.
    std::uint32_t layout = 0;
    if (version == FILE_VERSION_LAYOUT) {
        if (size < sizeof(FileHeader) + LAYOUT_HEADER_BYTES)
            return "file too short for a version 2 header (" + std::to_string(size) + " bytes)";
        layout = read_u32(bytes + sizeof(FileHeader));
        // Compared unsigned and before KING_LAYOUTS is indexed, so 0xFFFFFFFF is refused instead
        // of turning into index -1.
        if (layout >= static_cast<std::uint32_t>(KING_LAYOUT_COUNT)) {
            char text[96];
            std::snprintf(text, sizeof text, "king layout is %u, expected 0 to %d", layout, KING_LAYOUT_COUNT - 1);
            return text;
        }
        const std::uint32_t buckets = read_u32(bytes + sizeof(FileHeader) + 4);
        const auto expected = static_cast<std::uint32_t>(KING_LAYOUTS[layout].buckets);
        if (buckets != expected) {
            char text[96];
            std::snprintf(text, sizeof text, "king buckets is %u, expected %u for king layout %u", buckets, expected,
                          layout);
            return text;
        }
    }
    const int buckets = KING_LAYOUTS[layout].buckets;
    const std::uint64_t expected_size = file_bytes(version, buckets);
    // An exact match, so the reads below need no bounds checks of their own and trailing bytes are
    // refused too.
    if (size != expected_size)
        return "file is " + std::to_string(size) + " bytes, expected " + std::to_string(expected_size);

    const unsigned char* p = bytes + sizeof(FileHeader) + (version == FILE_VERSION_LAYOUT ? LAYOUT_HEADER_BYTES : 0);
    // The four reads follow the order of the file's body, each starting where the last one ended.
    // Only the rows of this layout's buckets are written.
    p = read_i16s(p, net.feature_weights, std::size_t(buckets) * INPUTS * HIDDEN);
    p = read_i16s(p, net.feature_biases, HIDDEN);
    p = read_i16s(p, &net.output_weights[0][0], std::size_t{OUTPUT_BUCKETS} * 2 * HIDDEN);
    for (int b = 0; b < OUTPUT_BUCKETS; b++, p += 4) net.output_biases[b] = static_cast<std::int32_t>(read_u32(p));
    // Covers the header too, so the same weights stored as version 1 and as version 2 get
    // different hashes.
    net.hash = content_hash(bytes, size);
    net.path = best_path();
    net.layout = static_cast<int>(layout);
    return "";
}

std::string network_from_file(Network& net, const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return "cannot open the file";
    std::vector<unsigned char> bytes;
    unsigned char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    // fread returns 0 both at the end and on an error; only ferror tells them apart, and it must
    // be asked before the file is closed.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return "read error";
    return network_from_bytes(net, bytes.data(), bytes.size());
}

const Network& builtin_network() {
    // Immutable once read; the first caller reads it (thread-safe).
    static const std::unique_ptr<Network> net = [] {
        auto n = std::make_unique<Network>();
        const std::string reason = network_from_bytes(*n, builtin_network_bytes(), builtin_network_size());
        // The embedded bytes pass the same checks as a file, but here a refusal is fatal, as
        // callers get a reference and no reason.
        if (!reason.empty()) fatal_error("the built-in network is broken: %s\n", reason.c_str());
        return n;
    }();
    return *net;
}

}  // namespace network
