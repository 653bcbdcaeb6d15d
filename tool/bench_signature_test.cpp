// The bench signature: `korvel-tool bench` at its default depth must search
// exactly the node count recorded in tool/bench.signature. Any change of that
// count is a change of the search's behaviour and must be made on purpose,
// together with the recorded figure.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr const char* SIGNATURE_FILE = KORVEL_SOURCE_DIR "/tool/bench.signature";
constexpr const char* TOTAL_LABEL = "Nodes searched  : ";

// Runs the bench; returns the total node count it printed, or -1.
long long bench_total(int* status) {
    const std::string command = std::string(KORVEL_TOOL_BINARY) + " bench 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    long long total = -1;
    char buffer[512];
    const std::string label = TOTAL_LABEL;
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        const std::string line = buffer;
        if (line.compare(0, label.size(), label) == 0) total = std::stoll(line.substr(label.size()));
    }
    *status = pclose(pipe);
    return total;
}

}  // namespace

TEST(BenchSignature, TotalNodesMatchTheRecordedSignature) {
    std::ifstream file(SIGNATURE_FILE);
    long long recorded = -1;
    file >> recorded;
    ASSERT_TRUE(file) << "cannot read a node count from " << SIGNATURE_FILE;

    int status = -1;
    const long long total = bench_total(&status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(total, recorded) << "the bench searched a different number of nodes: the search's behaviour changed. "
                                  "If that is intended, record the new total in tool/bench.signature.";
}
