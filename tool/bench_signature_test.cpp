// The bench signature: `korvel-tool bench` at its default depth must search
// exactly the node count recorded in tool/bench.signature. Any change of that
// count is a change of the search's behaviour and must be made on purpose,
// together with the recorded figure.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr const char* SIGNATURE_FILE = KORVEL_SOURCE_DIR "/tool/bench.signature";
constexpr const char* MODERN_SIGNATURE_FILE = KORVEL_SOURCE_DIR "/tool/bench-modern.signature";
constexpr const char* TOTAL_LABEL = "Nodes searched  : ";

struct BenchRun {
    std::vector<std::string> lines;  // without line feeds
    long long total = -1;            // the "Nodes searched" figure, -1 if none
    int status = -1;
};

// Runs a bench command line (the binary and its arguments).
BenchRun run_bench_command(const std::string& command) {
    BenchRun run;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[512];
    const std::string label = TOTAL_LABEL;
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        std::string line = buffer;
        if (!line.empty() && line.back() == '\n') line.pop_back();
        if (line.compare(0, label.size(), label) == 0) run.total = std::stoll(line.substr(label.size()));
        run.lines.push_back(line);
    }
    run.status = pclose(pipe);
    return run;
}

long long recorded_signature(const char* file_name) {
    std::ifstream file(file_name);
    long long recorded = -1;
    file >> recorded;
    return file ? recorded : -1;
}

// Runs the bench in a mode ("" for the default); returns the total node
// count it printed, or -1.
long long bench_total(int* status, const std::string& mode) {
    const BenchRun run = run_bench_command(std::string(KORVEL_TOOL_BINARY) + " bench " + mode);
    *status = run.status;
    return run.total;
}

bool is_timing(const std::string& line) {
    return line.rfind("Total time", 0) == 0 || line.rfind("Nodes/second", 0) == 0;
}

void check_signature(const char* file_name, const std::string& mode) {
    const long long recorded = recorded_signature(file_name);
    ASSERT_NE(recorded, -1) << "cannot read a node count from " << file_name;
    int status = -1;
    const long long total = bench_total(&status, mode);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(total, recorded) << "the bench searched a different number of nodes: the search's behaviour changed. "
                                  "If that is intended, record the new total in "
                               << file_name;
}

}  // namespace

TEST(BenchSignature, TotalNodesMatchTheRecordedSignature) { check_signature(SIGNATURE_FILE, ""); }

// Modern mode has a signature of its own; Classic's must not move with it.
TEST(BenchSignature, ModernTotalNodesMatchTheirRecordedSignature) { check_signature(MODERN_SIGNATURE_FILE, "modern"); }

// Modern's search as it was at this signature (with the network it then had
// built in), before the search features added after it: with that network
// and each of their switches off the bench must count
// exactly these nodes, so that a switch takes its feature out whole and a
// match against it measures that feature alone.
constexpr long long EARLIER_MODERN_SIGNATURE = 464717;
const std::vector<std::string> LATER_MODERN_FEATURES = {"Modern Improving",
                                                        "Modern SEE Pruning",
                                                        "Modern Delta Pruning",
                                                        "Modern Node Time",
                                                        "Modern Helper Depths",
                                                        "Modern Best Thread",
                                                        "Modern Continuation History",
                                                        "Modern Capture History",
                                                        "Modern Correction History",
                                                        "Modern Table Lines",
                                                        "Modern Decisive Positions",
                                                        "Modern Reduce Losing Captures",
                                                        "Modern Move Correction",
                                                        "Modern Piece Correction",
                                                        "Modern Keep History"};

TEST(BenchSignature, ModernWithItsLaterFeaturesOffSearchesTheEarlierTree) {
    std::string command =
        std::string(KORVEL_TOOL_BINARY) + " bench modern \"EvalFile=" KORVEL_SOURCE_DIR "/eval/nets/gen2.knn\"";
    for (const std::string& name : LATER_MODERN_FEATURES) command += std::string(" \"") + name + "=false\"";
    const BenchRun run = run_bench_command(command);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.total, EARLIER_MODERN_SIGNATURE);
}

// An option word reaches the search, and an unknown one is refused.
TEST(BenchSignature, OptionWordsChangeTheSearchOrAreRefused) {
    const BenchRun off =
        run_bench_command(std::string(KORVEL_TOOL_BINARY) + " bench 5 modern \"Modern Razoring=false\"");
    const BenchRun on = run_bench_command(std::string(KORVEL_TOOL_BINARY) + " bench 5 modern \"Modern Razoring=true\"");
    ASSERT_EQ(off.status, 0);
    ASSERT_EQ(on.status, 0);
    EXPECT_NE(off.total, on.total);
    EXPECT_EQ(on.total, run_bench_command(std::string(KORVEL_TOOL_BINARY) + " bench 5 modern").total);
    EXPECT_NE(run_bench_command(std::string(KORVEL_TOOL_BINARY) + " bench 5 \"No Such Option=1\"").status, 0);
}

// The engine's own "korvel bench [depth]": the tool's lines, then the line
// that testing frameworks read, and the same signature.
TEST(BenchSignature, TheEngineBenchPrintsTheSameSearches) {
    const BenchRun tool = run_bench_command(std::string(KORVEL_TOOL_BINARY) + " bench 4");
    const BenchRun engine = run_bench_command(std::string(KORVEL_BINARY) + " bench 4");
    ASSERT_EQ(tool.status, 0);
    ASSERT_EQ(engine.status, 0);
    ASSERT_EQ(engine.lines.size(), tool.lines.size() + 1);
    for (std::size_t i = 0; i < tool.lines.size(); i++) {
        if (is_timing(tool.lines[i])) continue;
        EXPECT_EQ(engine.lines[i], tool.lines[i]);
    }
    const std::string summary = std::to_string(tool.total) + " nodes ";
    EXPECT_EQ(engine.lines.back().rfind(summary, 0), 0u) << engine.lines.back();
    EXPECT_EQ(engine.lines.back().substr(engine.lines.back().size() - 4), " nps") << engine.lines.back();

    const BenchRun full = run_bench_command(std::string(KORVEL_BINARY) + " bench");
    EXPECT_EQ(full.status, 0);
    EXPECT_EQ(full.total, recorded_signature(SIGNATURE_FILE));
    const BenchRun modern = run_bench_command(std::string(KORVEL_BINARY) + " bench modern");
    EXPECT_EQ(modern.status, 0);
    EXPECT_EQ(modern.total, recorded_signature(MODERN_SIGNATURE_FILE));
    // A depth the bench cannot search is refused.
    EXPECT_NE(run_bench_command(std::string(KORVEL_BINARY) + " bench 0").status, 0);
}
