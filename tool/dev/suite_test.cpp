// korvel-tool suite end to end: a mate in one is solved in both modes, a
// position whose listed best move is not the engine's choice is missed,
// lines without a best move are skipped, and a run by nodes repeats itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

std::string run_tool(const std::string& arguments, int* status) {
    std::string output;
    FILE* pipe = popen((std::string(KORVEL_TOOL_BINARY) + " " + arguments + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    *status = pclose(pipe);
    return output;
}

TEST(Suite, SolvedAndMissedPositionsInBothModes) {
    char pattern[] = "/tmp/korvel-suite-XXXXXX";
    const char* dir = mkdtemp(pattern);
    ASSERT_NE(dir, nullptr);
    const std::string path = std::string(dir) + "/suite.epd";
    {
        std::ofstream out(path);
        // Back-rank mate, with a second listed move that is no mate.
        out << "6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8# Kf2; id \"mate\";\n";
        out << "# a comment line\n";
        out << "6k1/5ppp/8/8/8/8/8/R5K1 w - - id \"no best move\";\n";
        // Giving the rook away is never the engine's choice.
        out << "6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra7; id \"rook away\";\n";
        // Mate in two (Kb6 Kb8 Rh8#): the search must end on a mate score.
        out << "k7/8/2K5/8/8/8/8/7R w - - dm 2; id \"mate two\";\n";
        // No mate at all: a dm position the search cannot solve.
        out << "4k3/8/8/8/8/8/4P3/4K3 w - - dm 3; id \"no mate\";\n";
    }
    for (const char* mode : {"classic", "modern"}) {
        SCOPED_TRACE(mode);
        int status = -1;
        const std::string output = run_tool("suite " + path + " --movetime 200 " + mode, &status);
        EXPECT_EQ(status, 0) << output;
        EXPECT_NE(output.find("mate     solved   bm Ra8# Kf2"), std::string::npos) << output;
        EXPECT_NE(output.find("rook away missed"), std::string::npos) << output;
        EXPECT_NE(output.find("mate two solved   dm 2"), std::string::npos) << output;
        EXPECT_NE(output.find("no mate  missed   dm 3"), std::string::npos) << output;
        EXPECT_NE(output.find("Solved 2 of 4 at 200 ms per position"), std::string::npos) << output;
    }
    // By nodes: the same answers on any machine, the same twice.
    {
        int status = -1;
        const std::string output = run_tool("suite " + path + " --nodes 20000 modern", &status);
        EXPECT_EQ(status, 0) << output;
        EXPECT_NE(output.find("Solved 2 of 4 at 20000 nodes per position"), std::string::npos) << output;
        EXPECT_EQ(run_tool("suite " + path + " --nodes 20000 modern", &status), output);
    }
    for (const char* bad : {"--movetime 0", "--nodes 0", "--nodes -5"}) {
        int status = -1;
        run_tool("suite " + path + " " + bad, &status);
        EXPECT_NE(status, 0) << bad;
    }
    std::remove(path.c_str());
    rmdir(dir);
}

}  // namespace
