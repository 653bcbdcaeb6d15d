// korvel-tool perft, driven through a pipe: one line per legal root move in
// generation order, an empty line, and the total.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Drives the perft command through a shell pipe and checks its printed lines against known node
// counts. run_perft collects the output in a ToolRun, one string per line, together with the
// pclose status, or -1 when no pipe could be opened. The tests check the status or the number of
// lines before they rely on the contents.
struct ToolRun {
    std::vector<std::string> lines;
    int status;
};

// The position is put in double quotes, so a FEN with spaces stays one argument; the depth is
// passed bare.
ToolRun run_perft(const std::string& position, const std::string& depth) {
    const std::string command =
        std::string(KORVEL_TOOL_BINARY) + " perft \"" + position + "\" " + depth + " 2>/dev/null";
    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {{}, -1};
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        std::string line = buffer;
        // With the newline gone, the blank line before the total becomes an empty string, which
        // the expected lists contain.
        if (!line.empty() && line.back() == '\n') line.pop_back();
        run.lines.push_back(line);
    }
    run.status = pclose(pipe);
    return run;
}

TEST(ToolPerft, LayoutAndGenerationOrder) {
    const ToolRun run = run_perft("startpos", "3");
    ASSERT_EQ(run.status, 0);
    const std::vector<std::string> expected = {
        "b1a3: 400", "b1c3: 440",
        "g1f3: 440", "g1h3: 400",
        "a2a3: 380", "a2a4: 420",
        "b2b3: 420", "b2b4: 421",
        "c2c3: 420", "c2c4: 441",
        "d2d3: 539", "d2d4: 560",
        "e2e3: 599", "e2e4: 600",
        "f2f3: 380", "f2f4: 401",
        "g2g3: 420", "g2g4: 421",
        "h2h3: 380", "h2h4: 420",
        "",          "Nodes searched: 8902",
    };
    EXPECT_EQ(run.lines, expected);
}

TEST(ToolPerft, RootInCheckListsTheEvasions) {
    // Evasion order: king steps, then the capture, then interpositions.
    const ToolRun run = run_perft("4k3/8/8/q7/8/8/1PP5/1NB1K3 w - - 0 1", "1");
    ASSERT_EQ(run.status, 0);
    const std::vector<std::string> expected = {
        "e1d1: 1", "e1f1: 1", "e1e2: 1", "e1f2: 1", "b1d2: 1",           "c1d2: 1",
        "b1c3: 1", "c2c3: 1", "b2b4: 1", "",        "Nodes searched: 9",
    };
    EXPECT_EQ(run.lines, expected);
}

TEST(ToolPerft, KiwipeteTotalAndPromotionText) {
    const ToolRun run = run_perft("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "3");
    ASSERT_EQ(run.status, 0);
    ASSERT_GE(run.lines.size(), 2u);
    EXPECT_EQ(run.lines.back(), "Nodes searched: 97862");
    // 48 root moves, then the blank line and the total.
    EXPECT_EQ(run.lines.size(), 48u + 2u);
    std::uint64_t sum = 0;
    // Stops before the last two lines, which hold no move count; the per-move counts must add up
    // to the printed total.
    for (std::size_t i = 0; i + 2 < run.lines.size(); i++)
        sum += std::stoull(run.lines[i].substr(run.lines[i].find(": ") + 2));
    EXPECT_EQ(sum, 97862u);

    const ToolRun promotions = run_perft("8/1P1k4/8/8/8/8/8/K7 w - - 0 1", "1");
    ASSERT_GE(promotions.lines.size(), 4u);
    EXPECT_EQ(promotions.lines[0], "a1b1: 1");
    // The last six lines are four promotions, the blank line and the total. Seven leaves are these
    // four plus three king steps from a1.
    const std::vector<std::string> tail(promotions.lines.end() - 6, promotions.lines.end());
    EXPECT_EQ(tail,
              (std::vector<std::string>{"b7b8q: 1", "b7b8n: 1", "b7b8r: 1", "b7b8b: 1", "", "Nodes searched: 7"}));
}

TEST(ToolPerft, BadArgumentsFail) {
    // Depth 0 is below the accepted range and "x" has no digits, so both are turned down before
    // any counting.
    EXPECT_NE(run_perft("startpos", "0").status, 0);
    EXPECT_NE(run_perft("startpos", "x").status, 0);
}

}  // namespace
