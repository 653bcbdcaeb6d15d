// Random protocol scripts through the real binary, as a careless or hostile
// caller sends them: searches with and without ends of their own, "go" lines
// behind running searches, negative limits, commands padded with white
// space, stop, ponderhit, isready, option changes and quit, sent at once or
// a line at a time, and then the input closed. Every script must end within a bound (a hang fails
// it), exit cleanly, and answer every "go" that no held search ignored.
// KORVEL_PROTOCOL_SCRIPTS and KORVEL_PROTOCOL_SEED widen the run;
// KORVEL_PROTOCOL_BINARY runs the same scripts through another build.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "testing/engine_process.h"

namespace {

#ifdef KORVEL_SANITIZED
constexpr int SCRIPT_BOUND_MS = 40000;
#else
constexpr int SCRIPT_BOUND_MS = 15000;
#endif
constexpr int DEFAULT_SCRIPTS = 60;
constexpr unsigned DEFAULT_SEED = 22;

const char* const FENS[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "7r/8/8/8/8/1pk5/8/K7 w - - 0 1",                                    // one legal move
    "r1bqkbnr/pppp1Qpp/2n5/4p3/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 0 4",  // mated
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",                                    // stalemate
    "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
};
// Sixteen queens: a first iteration of minutes, which only "stop", "quit" or
// the end of input cut.
const char* const QUEENS_FEN = "rnbqkbnr/qqqqqqqq/8/8/8/8/QQQQQQQQ/RNBQKBNR w - - 0 1";

struct Script {
    std::vector<std::string> lines;  // each with its line feed
    std::vector<int> pauses;         // milliseconds after each line; empty: all sent at once
    std::string text;
    int gos = 0;        // "go" lines before the first "quit"
    bool exact = true;  // no "infinite" or "ponder": no "go" is ignored
    bool quit = false;  // a "quit" line has come
};

struct ScriptMaker {
    std::mt19937 random;
    int below(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }
    template <typename T, std::size_t N>
    const T& pick(const T (&items)[N]) {
        return items[below(static_cast<int>(N))];
    }

    std::string go_line(Script& s) {
        static const char* const KINDS[] = {"go",
                                            "go infinite",
                                            "go ponder wtime 2000 btime 2000",
                                            "go depth ",
                                            "go depth ",
                                            "go movetime ",
                                            "go mate ",
                                            "go nodes ",
                                            "go wtime ",
                                            "go depth 40",
                                            "go searchmoves e2e4 d2d4 a7a6 depth 3"};
        std::string line = pick(KINDS);
        if (line == "go depth ") line += std::to_string(between(-3, 6));
        if (line == "go movetime ") line += std::to_string(between(-60, 60));
        if (line == "go mate ") line += std::to_string(between(-2, 3));
        static const int NODES[] = {-5, 0, 500, 5000, 50000};
        static const int CLOCKS[] = {-10, 0, 50, 300, 2000};
        if (line == "go nodes ") line += std::to_string(pick(NODES));
        if (line == "go wtime ") {
            const std::string clock = std::to_string(pick(CLOCKS));
            line += clock + " btime " + clock;
        }
        if (!s.quit && (line.find("infinite") != std::string::npos || line.find("ponder") != std::string::npos))
            s.exact = false;
        return line;
    }

    std::string line(Script& s) {
        const int roll = below(100);
        if (roll < 18) {
            if (below(3) == 0) return below(2) ? "position startpos" : "position startpos moves e2e4 e7e5";
            return std::string("position fen ") + (below(40) == 0 ? QUEENS_FEN : pick(FENS));
        }
        if (roll < 52) {
            if (!s.quit) s.gos++;
            return go_line(s);
        }
        if (roll < 78) {
            static const char* const NOW[] = {"stop", "stop", "ponderhit", "isready"};
            return pick(NOW);
        }
        if (roll < 90) {
            static const char* const OPTIONS[] = {
                "setoption name Hash value 1",
                "setoption name Hash value 8",
                "setoption name Clear Hash",
                "setoption name MultiPV value 3",
                "setoption name MultiPV value 1",
                "setoption name Playing Mode value Modern",
                "setoption name Playing Mode value Classic",
                "setoption name Aspiration Search value true",
            };
            return pick(OPTIONS);
        }
        if (roll < 97) {
            static const char* const OTHER[] = {"uci", "ucinewgame", "debug on", "xyzzy", "", "position", "go!"};
            return pick(OTHER);
        }
        s.quit = true;
        return "quit";
    }

    // Blanks, tabs and carriage returns around a line, now and then.
    std::string padded(const std::string& line) {
        static const char* const PADS[] = {" ", "\t", "  ", " \t", "\r", "\v"};
        std::string text = line;
        if (below(5) == 0) text = pick(PADS) + text;
        if (below(5) == 0) text += pick(PADS);
        return text;
    }

    // Sent at once, or a line at a time with pauses of up to MAX_PAUSE_MS, so
    // that searches run while the lines behind them arrive.
    Script script() {
        constexpr int MAX_PAUSE_MS = 25;
        Script s;
        const int lines = between(2, 16);
        const bool paced = below(2) == 0;
        for (int i = 0; i < lines; i++) {
            s.lines.push_back(padded(line(s)) + "\n");
            s.text += s.lines.back();
            if (paced) s.pauses.push_back(below(MAX_PAUSE_MS + 1));
        }
        return s;
    }
};

int count_lines_starting(const std::string& output, const std::string& prefix) {
    int n = 0;
    for (std::size_t at = 0; at < output.size();) {
        std::size_t end = output.find('\n', at);
        if (end == std::string::npos) end = output.size();
        if (output.compare(at, prefix.size(), prefix) == 0) n++;
        at = end + 1;
    }
    return n;
}

EngineRun run_script(const Script& s) {
    EngineStart start;
    const char* binary = std::getenv("KORVEL_PROTOCOL_BINARY");
    if (binary != nullptr && *binary != '\0') start.binary = binary;
    if (s.pauses.empty()) return engine_run(s.text, start, SCRIPT_BOUND_MS);
    EngineRun run;
    EngineProcess engine;
    if (!engine_start(engine, start)) return run;
    run.started = true;
    for (std::size_t i = 0; i < s.lines.size(); i++) {
        engine_send(engine, s.lines[i]);  // a child that quit early reads no more; that is fine
        engine_idle(engine, s.pauses[i]);
    }
    engine_close_input(engine);
    run.exit_info = engine_wait(engine, SCRIPT_BOUND_MS);
    run.output = std::move(engine.output);
    run.error_text = std::move(engine.error_text);
    return run;
}

int from_environment(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::atoi(text) : fallback;
}

TEST(ProtocolScripts, EveryRandomScriptEndsOnceItsInputEnds) {
    const int scripts = from_environment("KORVEL_PROTOCOL_SCRIPTS", DEFAULT_SCRIPTS);
    const unsigned seed = static_cast<unsigned>(from_environment("KORVEL_PROTOCOL_SEED", DEFAULT_SEED));
    ScriptMaker maker{std::mt19937(seed)};
    int hangs = 0;
    for (int i = 0; i < scripts; i++) {
        const Script s = maker.script();
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", script " << i << ":\n" << s.text);
        const EngineRun run = run_script(s);
        ASSERT_TRUE(run.started);
        if (run.exit_info.timed_out) {
            hangs++;
            ADD_FAILURE() << "the script did not end within " << SCRIPT_BOUND_MS << " ms of its input's end";
            continue;
        }
        EXPECT_TRUE(run.exit_info.exited && run.exit_info.exit_code == 0) << run.error_text;
        EXPECT_EQ(run.error_text, "");
        const int bestmoves = count_lines_starting(run.output, "bestmove");
        if (s.exact) {
            EXPECT_EQ(bestmoves, s.gos);
        } else {
            // A held search answers at the end at least; a "go" during one is ignored.
            EXPECT_LE(bestmoves, s.gos);
            EXPECT_GE(bestmoves, 1);
        }
    }
    std::printf("%d scripts from seed %u, %d hangs\n", scripts, seed, hangs);
}

}  // namespace
