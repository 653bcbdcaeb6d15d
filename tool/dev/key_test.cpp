// korvel-tool key: PolyGlot book keys of positions reached from the start.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Runs the built tool through a shell pipe and compares its output with known keys. Both tests go
// through run_tool, which returns the standard output and, when asked, the raw pclose status. The
// arguments are pasted into a shell command line, so a FEN with spaces has to bring its own single
// quotes to arrive as one argument.
std::string run_tool(const std::string& arguments, int* status = nullptr) {
    const std::string command = std::string(KORVEL_TOOL_BINARY) + " key " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[256];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    // The status is -1 when popen gave no pipe, so a shell that never started cannot pass for an
    // exit with 0.
    const int rc = pipe ? pclose(pipe) : -1;
    if (status) *status = rc;
    return out;
}

}  // namespace

TEST(ToolKey, PublishedPolyglotKeys) {
    const struct {
        const char* arguments;
        const char* key;
    } cases[] = {
        {"startpos", "463b96181691fc9c"},
        {"startpos e2e4", "823c9b50fd114196"},
        {"startpos e2e4 d7d5", "0756b94461c50fb0"},
        {"startpos e2e4 d7d5 e4e5", "662fafb965db29d4"},
        {"startpos e2e4 d7d5 e4e5 f7f5", "22a48b5a8e47ff78"},
        {"startpos e2e4 d7d5 e4e5 f7f5 e1e2", "652a607ca3f242c1"},
        {"startpos e2e4 d7d5 e4e5 f7f5 e1e2 e8f7", "00fdd303c946bdd9"},
        {"startpos a2a4 b7b5 h2h4 b5b4 c2c4", "3c8123ea7b067637"},
        {"startpos a2a4 b7b5 h2h4 b5b4 c2c4 b4c3 a1a3", "5c3f9b829b279560"},
        {"'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1' e2e4", "823c9b50fd114196"},
        // The rest of the moves is ignored from the first that is not legal.
        {"startpos e2e4 e2e4 d7d5", "823c9b50fd114196"},
    };
    for (const auto& c : cases) {
        int status = 0;
        EXPECT_EQ(run_tool(c.arguments, &status), std::string(c.key) + "\n") << c.arguments;
        EXPECT_EQ(status, 0) << c.arguments;
    }
}

TEST(ToolKey, UsageAndBadFen) {
    int status = 0;
    EXPECT_EQ(run_tool("", &status), "");
    EXPECT_NE(status, 0);
    // Four ranks instead of eight: the tool has to fail without printing a key.
    EXPECT_EQ(run_tool("'8/8/8/8 w - - 0 1'", &status), "");
    EXPECT_NE(status, 0);
}
