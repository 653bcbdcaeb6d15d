// korvel-tool eval and see, and the positions every subcommand refuses, run
// as the user runs them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct RunResult {
    std::string output;
    int status;
};

RunResult run_tool(const std::string& arguments) {
    const std::string command = std::string(KORVEL_TOOL_BINARY) + " " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    RunResult result{"", -1};
    if (pipe == nullptr) return result;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) result.output += buffer;
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// What a command writes to standard error (a pipeline, or one program run
// through exec so that the shell adds no word on how it ended).
std::string error_text(const std::string& command) {
    FILE* pipe = popen((command + " 2>&1 >/dev/null").c_str(), "r");
    std::string text;
    if (pipe == nullptr) return text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
    pclose(pipe);
    return text;
}

std::string last_line(const std::string& text) {
    std::string trimmed = text;
    while (!trimmed.empty() && trimmed.back() == '\n') trimmed.pop_back();
    const auto at = trimmed.rfind('\n');
    return at == std::string::npos ? trimmed : trimmed.substr(at + 1);
}

TEST(ToolEvalTest, LastLineIsTheValueForTheSideToMove) {
    RunResult r = run_tool("eval startpos");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(last_line(r.output), "eval 0");
    EXPECT_NE(r.output.find("phase: 0"), std::string::npos);
    r = run_tool("eval '4k3/8/8/8/8/8/8/6KR b - - 0 1'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(last_line(r.output), "eval -503");
    EXPECT_NE(r.output.find("white rook shut in by king"), std::string::npos);
}

TEST(ToolEvalTest, ModernBreakdownEndsWithTheValue) {
    RunResult r = run_tool("eval --modern startpos");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("king safety"), std::string::npos);
    EXPECT_EQ(r.output.find("disagrees"), std::string::npos);
    const std::string white = last_line(r.output);
    r = run_tool("eval --modern '4k3/8/8/8/8/8/8/R3K3 b - - 0 1'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(last_line(r.output).rfind("eval -", 0), 0u) << r.output;  // Black is a rook down
    EXPECT_EQ(run_tool("eval --modern").status, 2);
    EXPECT_EQ(run_tool("eval --classic startpos").status, 2);
    EXPECT_EQ(white.rfind("eval ", 0), 0u);
}

TEST(ToolSeeTest, ValueOfALegalMove) {
    RunResult r = run_tool("see '3qk3/8/4p3/3p4/8/2N1N3/8/4K3 w - - 0 1' c3d5");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(last_line(r.output), "see -200");
    r = run_tool("see '4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1' e5d6");
    EXPECT_EQ(last_line(r.output), "see 100");
}

TEST(ToolSeeTest, RejectsIllegalAndMalformedMoves) {
    EXPECT_EQ(run_tool("see startpos e2e5").status, 2);
    EXPECT_EQ(run_tool("see '4k3/3P4/1N6/8/8/8/8/4K3 b - - 0 1' e8d7").status, 2);  // into check
    EXPECT_EQ(run_tool("see startpos e2").status, 2);
    EXPECT_EQ(run_tool("see startpos").status, 2);
}

// A position the engine will not play from (the side that has just moved in
// check) ends every subcommand that reads a position, with the engine's message.
TEST(ToolPositionTest, RefusesWhatTheEngineRefuses) {
    const std::string fen = "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1";
    const std::string engine = error_text("echo 'position fen " + fen + "' | " + KORVEL_BINARY);
    EXPECT_EQ(engine, "board_from_fen(): bad FEN (pos=22)\n");
    const std::string tool = std::string("exec ") + KORVEL_TOOL_BINARY + " ";
    EXPECT_EQ(error_text(tool + "eval '" + fen + "'"), engine);
    EXPECT_EQ(error_text(tool + "see '" + fen + "' e1e8"), engine);
    EXPECT_EQ(error_text(tool + "perft '" + fen + "' 1"), engine);
    // With the other side to move it is an ordinary check.
    EXPECT_EQ(run_tool("eval '4k3/8/8/8/8/8/8/4R1K1 b - - 0 1'").status, 0);
}

}  // namespace
