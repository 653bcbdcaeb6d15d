// Modern's network through the real engine binary: the first search names
// the network it uses, "EvalFile" loads another at the next "go", and a file
// that is missing, short, of another version or of another shape is refused
// with its name and reason while the engine keeps playing with the network
// it had.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "eval/nnue/network.h"
#include "testing/engine_process.h"
#include "testing/report_lines.h"
#include "testing/test_environment.h"

namespace {

using network::builtin_network;
using network::builtin_network_bytes;
using network::builtin_network_size;

// Limits the wait for each search's "bestmove" line, in milliseconds.
constexpr int ANSWER_TIMEOUT_MS = 20000;

// One engine process and the state of its conversation. The flag ok is sticky: after the first
// failed start, send or read, the short-circuits skip all later traffic, so a single check of ok
// at a test's end covers every step before it.
struct Session {
    EngineProcess engine;
    std::vector<std::string> lines;
    bool ok = true;

    Session() { ok = engine_start(engine); }
    void send(const std::string& line) { ok = ok && engine_send_line(engine, line); }
    // The lines of one "go depth 3", up to its "bestmove".
    std::vector<std::string> search() {
        // Emptied before each search, so that s.lines afterwards holds the latest search alone;
        // the has_bestmove checks read it there instead of the returned copy.
        lines.clear();
        send("go depth 3");
        ok = ok && engine_read_until(engine, "bestmove", ANSWER_TIMEOUT_MS, &lines);
        return lines;
    }
};

std::vector<std::string> info_strings(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (starts_with(line, "info string")) out.push_back(line);
    return out;
}

// Reading stops at "bestmove", so it has to be the last line. "bestmove 0000" is UCI's null move:
// an answer, but no move played.
bool has_bestmove(const std::vector<std::string>& lines) {
    return !lines.empty() && starts_with(lines.back(), "bestmove ") && lines.back() != "bestmove 0000";
}

// The built-in file with a header field replaced, cut short or lengthened.
std::string write_network(const std::string& name, int field_offset, std::uint32_t value, long long size_change) {
    std::vector<unsigned char> bytes(builtin_network_bytes(), builtin_network_bytes() + builtin_network_size());
    // The value goes in low byte first: 512 at offset 12 writes 0, 2, 0, 0 to bytes 12 to 15. A
    // negative offset leaves the header as it is.
    if (field_offset >= 0)
        for (int i = 0; i < 4; i++) bytes[field_offset + i] = static_cast<unsigned char>(value >> (8 * i));
    // The sum is done in signed arithmetic because size_change may be negative; a positive change
    // would append zero bytes.
    bytes.resize(static_cast<std::size_t>(static_cast<long long>(bytes.size()) + size_change));
    const std::string path = ::testing::TempDir() + "korvel-network-test-" + name + ".knn";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file != nullptr) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return path;
}

// How the engine's messages name its own network: the word, then the hash as text. A loaded file
// has its path in place of the word.
const std::string BUILTIN = "built-in " + network::hash_text(builtin_network().hash);

TEST(NetworkProtocol, FirstModernSearchNamesTheBuiltInNetworkOnce) {
    Session s;
    s.send("position startpos");
    EXPECT_TRUE(info_strings(s.search()).empty()) << "Classic uses no network";
    s.send("setoption name Playing Mode value Modern");
    // Comparing the whole vector also proves that no other info string came with the announcement.
    EXPECT_EQ(info_strings(s.search()), std::vector<std::string>{"info string using network " + BUILTIN});
    EXPECT_TRUE(info_strings(s.search()).empty());
    EXPECT_TRUE(has_bestmove(s.lines));
    ASSERT_TRUE(s.ok);
}

TEST(NetworkProtocol, BadFilesAreRefusedAndTheEngineKeepsPlaying) {
    struct Case {
        const char* name;
        int field_offset;
        std::uint32_t value;
        long long size_change;
        const char* reason;
    };
    // Each row spoils either one header field or the length. The changes of 32 and 10 less
    // FILE_BYTES cut a file of FILE_BYTES down to 32 and 10 bytes, and the two must be refused for
    // different reasons.
    const Case cases[] = {
        {"truncated", -1, 0, -1000, "bytes, expected"},
        {"header-only", -1, 0, 32 - static_cast<long long>(network::FILE_BYTES), "bytes, expected"},
        {"short", -1, 0, 10 - static_cast<long long>(network::FILE_BYTES), "too short"},
        {"version", 4, network::FILE_VERSION_LAYOUT + 1, 0, "version is"},
        {"hidden", 12, 512, 0, "hidden size is 512"},
        {"buckets", 16, 4, 0, "output buckets is 4"},
        {"magic", 0, 0, 0, "magic"},
    };
    Session s;
    s.send("setoption name Playing Mode value Modern");
    s.send("position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    // This search uses up the one-time announcement of the built-in network, so that each search
    // in the loop reports its refusal and nothing else.
    s.search();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write_network(c.name, c.field_offset, c.value, c.size_change);
        s.send("setoption name EvalFile value " + path);
        const std::vector<std::string> infos = info_strings(s.search());
        // Fatal, unlike the checks below, because they index infos[0].
        ASSERT_EQ(infos.size(), 1u);
        EXPECT_TRUE(starts_with(infos[0], "info string EvalFile " + path + " refused: ")) << infos[0];
        EXPECT_NE(infos[0].find(c.reason), std::string::npos) << infos[0];
        EXPECT_NE(infos[0].find(BUILTIN + " stays"), std::string::npos) << infos[0];
        EXPECT_TRUE(has_bestmove(s.lines));
        // Removed only after the search, since the engine reads the file at "go" and not at
        // "setoption".
        std::remove(path.c_str());
    }
    s.send("setoption name EvalFile value /nonexistent/korvel.knn");
    const std::vector<std::string> missing = info_strings(s.search());
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_TRUE(starts_with(missing[0], "info string EvalFile /nonexistent/korvel.knn refused: cannot open"));
    EXPECT_TRUE(has_bestmove(s.lines));

    // A good file is loaded and named; a bad one after it keeps it; the
    // built-in one comes back by name.
    const std::string good = write_network("good", -1, 0, 0);
    const std::string bad = write_network("bad", 4, 99, 0);
    // The good file is an unchanged copy of the built-in network, so both have the same hash and
    // only the path tells them apart in the messages.
    const std::string loaded = good + " " + network::hash_text(builtin_network().hash);
    s.send("setoption name EvalFile value " + good);
    EXPECT_EQ(info_strings(s.search()), std::vector<std::string>{"info string using network " + loaded});
    s.send("setoption name EvalFile value " + bad);
    const std::vector<std::string> kept = info_strings(s.search());
    ASSERT_EQ(kept.size(), 1u);
    // What stays is the network last accepted, here the loaded file, and not the built-in one.
    EXPECT_NE(kept[0].find("network " + loaded + " stays"), std::string::npos) << kept[0];
    s.send("setoption name EvalFile value <built-in>");
    EXPECT_EQ(info_strings(s.search()), std::vector<std::string>{"info string using network " + BUILTIN});
    EXPECT_TRUE(has_bestmove(s.lines));
    ASSERT_TRUE(s.ok);
    std::remove(good.c_str());
    std::remove(bad.c_str());
}

// "Modern Network" off: the hand-written modern evaluation, no network read
// or named; "Modern Evaluation" off: the classic one.
TEST(NetworkProtocol, SwitchesChooseTheHandWrittenEvaluations) {
    for (const char* option : {"Modern Network", "Modern Evaluation"}) {
        SCOPED_TRACE(option);
        // A new process for each option, so that the switch turned off in one round is not still
        // off in the next.
        Session s;
        s.send("setoption name Playing Mode value Modern");
        s.send(std::string("setoption name ") + option + " value false");
        // A file that cannot be opened serves as a probe: if the search tried to load it, a
        // refusal would show up among the info strings.
        s.send("setoption name EvalFile value /nonexistent/korvel.knn");
        s.send("position startpos");
        EXPECT_TRUE(info_strings(s.search()).empty());
        EXPECT_TRUE(has_bestmove(s.lines));
        ASSERT_TRUE(s.ok);
    }
}

}  // namespace
