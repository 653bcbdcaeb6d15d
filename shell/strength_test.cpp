// The strength limit: the level table and the choice among lines directly,
// and limited play through the real engine binary (legal moves, one reported
// line, the clock kept, varied moves at a low level, Classic in either mode,
// nothing changed with the limit off).
#include "shell/strength.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/fen.h"
#include "board/move_text.h"
#include "movegen/legal_move.h"
#include "search/records.h"
#include "testing/engine_process.h"
#include "testing/report_lines.h"
#include "testing/test_environment.h"

namespace {

constexpr int SEARCH_TIMEOUT_MS = 20000;

// Openings, a middlegame, an ending and a position with a single reply.
const char* const POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "7r/8/8/8/8/1pk5/8/K7 w - - 0 1",
};

TEST(StrengthLevel, AnchorsAndMonotoneBetween) {
    // Out of range is held at the ends.
    EXPECT_EQ(strength_level(0).nodes, strength_level(STRENGTH_ELO_MIN).nodes);
    EXPECT_EQ(strength_level(99999).nodes, strength_level(STRENGTH_ELO_MAX).nodes);
    StrengthLevel previous = strength_level(STRENGTH_ELO_MIN);
    for (int elo = STRENGTH_ELO_MIN; elo <= STRENGTH_ELO_MAX; elo++) {
        const StrengthLevel level = strength_level(elo);
        SCOPED_TRACE(elo);
        ASSERT_GE(level.lines, 1);
        ASSERT_LE(level.lines, STRENGTH_MAX_LINES);
        ASSERT_GE(level.nodes, 1);
        ASSERT_GE(level.temperature, 0);
        ASSERT_GE(level.margin, 0);
        // A stronger level never searches less, nor chooses more widely.
        ASSERT_GE(level.nodes, previous.nodes);
        ASSERT_LE(level.lines, previous.lines);
        ASSERT_LE(level.temperature, previous.temperature);
        ASSERT_LE(level.margin, previous.margin);
        previous = level;
    }
    // The bottom chooses widely among several lines; the top never gives up
    // more than half a pawn.
    EXPECT_GT(strength_level(STRENGTH_ELO_MIN).lines, 1);
    EXPECT_GT(strength_level(STRENGTH_ELO_MIN).temperature, strength_level(STRENGTH_ELO_MAX).temperature);
    EXPECT_LE(strength_level(STRENGTH_ELO_MAX).margin, 50);
}

BestLine line_with(int move, int value) {
    BestLine line{};
    line.move = move;
    line.value = value;
    line.bound = BOUND_EXACT;
    return line;
}

TEST(StrengthChoose, WithinTheMarginInProportionToTheWeights) {
    // Lines best first, 0, 30, 60 and 500 centipawns behind.
    const BestLine lines[] = {line_with(1, 100), line_with(2, 70), line_with(3, 40), line_with(4, -400)};
    const StrengthLevel level{1000, 4, 30, 100};
    const int steps = 10000;
    int counts[4] = {};
    for (int i = 0; i < steps; i++) counts[strength_choose(lines, 4, level, (i + 0.5) / steps)]++;
    EXPECT_EQ(counts[3], 0) << "a line beyond the margin is never played";
    // exp(-1) and exp(-2) of the best line's share.
    EXPECT_NEAR(static_cast<double>(counts[1]) / counts[0], 0.3679, 0.01);
    EXPECT_NEAR(static_cast<double>(counts[2]) / counts[0], 0.1353, 0.01);

    // No temperature, or a single line: always the best.
    const StrengthLevel sharp{1000, 4, 0, 100};
    for (double u : {0.0, 0.5, 0.999999}) {
        EXPECT_EQ(strength_choose(lines, 4, sharp, u), 0);
        EXPECT_EQ(strength_choose(lines, 1, level, u), 0);
    }
    // A mate for the side to move is never given up for a line far below it.
    const BestLine mating[] = {line_with(1, SCORE_MATE - 3), line_with(2, 50)};
    for (double u : {0.0, 0.5, 0.999999}) EXPECT_EQ(strength_choose(mating, 2, level, u), 0);
}

// One session's searches: every line the engine wrote, by search.
struct Session {
    std::vector<std::vector<std::string>> searches;
    std::vector<double> seconds;
};

Session run_session(const std::vector<std::string>& setup, const std::vector<std::string>& goes) {
    Session session;
    EngineProcess engine;
    if (!engine_start(engine)) {
        ADD_FAILURE() << "the engine did not start";
        return session;
    }
    for (const std::string& line : setup) engine_send_line(engine, line);
    for (const std::string& line : goes) {
        engine_send_line(engine, "isready");
        EXPECT_TRUE(engine_read_until(engine, "readyok", SEARCH_TIMEOUT_MS));
        if (!starts_with(line, "go")) {
            engine_send_line(engine, line);
            continue;
        }
        const auto start = std::chrono::steady_clock::now();
        engine_send_line(engine, line);
        std::vector<std::string> lines;
        EXPECT_TRUE(engine_read_until(engine, "bestmove", SEARCH_TIMEOUT_MS, &lines)) << line;
        session.seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        session.searches.push_back(lines);
    }
    engine_send_line(engine, "quit");
    engine_wait(engine);
    return session;
}

std::string bestmove_of(const std::vector<std::string>& lines) {
    if (lines.empty() || !starts_with(lines.back(), "bestmove")) return "";
    const std::vector<std::string> w = words(lines.back());
    return w.size() >= 2 ? w[1] : "";
}

bool is_legal(const char* fen, const std::string& text) {
    Board board;
    board_from_fen(board, fen);
    const int move = move_from_text(text.c_str(), board);
    return move != MOVE_NONE && move_is_legal(board, move);
}

std::vector<std::string> limited_setup(int elo, int seed) {
    return {"setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value " + std::to_string(elo),
            "setoption name Strength Seed value " + std::to_string(seed)};
}

TEST(StrengthPlay, LegalMovesOneLineAndTheClockAtEveryLevel) {
    for (int elo : {STRENGTH_ELO_MIN, 1550, 1700, 1800, STRENGTH_ELO_MAX}) {
        SCOPED_TRACE(elo);
        std::vector<std::string> goes;
        for (const char* fen : POSITIONS) {
            goes.push_back(std::string("position fen ") + fen);
            goes.push_back("go wtime 3000 btime 3000 winc 30 binc 30");
            goes.push_back("go movetime 150");
        }
        // Threads and MultiPV as a GUI may have left them.
        std::vector<std::string> setup = limited_setup(elo, 0);
        setup.push_back("setoption name Threads value 2");
        setup.push_back("setoption name MultiPV value 3");
        const Session session = run_session(setup, goes);
        ASSERT_EQ(session.searches.size(), 2 * std::size(POSITIONS));
        for (std::size_t i = 0; i < session.searches.size(); i++) {
            const char* fen = POSITIONS[i / 2];
            SCOPED_TRACE(fen);
            const std::vector<std::string>& lines = session.searches[i];
            const std::string best = bestmove_of(lines);
            EXPECT_TRUE(is_legal(fen, best)) << best;
            // One score line, the chosen one, whose line starts with the move played.
            int score_lines = 0;
            for (const std::string& line : lines) {
                EXPECT_EQ(line.find("multipv"), std::string::npos) << line;
                if (!starts_with(line, "info score")) continue;
                score_lines++;
                const std::vector<std::string> w = words(line);
                std::size_t pv = 0;
                while (pv < w.size() && w[pv] != "pv") pv++;
                ASSERT_LT(pv + 1, w.size()) << line;
                EXPECT_EQ(w[pv + 1], best) << line;
            }
            EXPECT_EQ(score_lines, 1);
            // The budget never outlasts the clock (3 s left, or 150 ms per
            // move); the bound leaves room for a loaded machine.
            EXPECT_LT(session.seconds[i], i % 2 == 0 ? 3.0 : 1.15);
        }
    }
}

TEST(StrengthPlay, ALowLevelVariesItsMovesAndASeedRepeatsThem) {
    // The first three positions have several sound moves. The budget ends
    // the searches; a seed gives a fresh engine the same choice (the same
    // engine's second search meets its table's entries and differs).
    for (int p = 0; p < 3; p++) {
        const char* fen = POSITIONS[p];
        SCOPED_TRACE(fen);
        std::set<std::string> played;
        const std::vector<std::string> goes = {std::string("position fen ") + fen, "go depth 40"};
        for (int seed = 1; seed <= 16; seed++) {
            const Session first = run_session(limited_setup(STRENGTH_ELO_MIN, seed), goes);
            const Session again = run_session(limited_setup(STRENGTH_ELO_MIN, seed), goes);
            ASSERT_EQ(first.searches.size(), 1u);
            ASSERT_EQ(again.searches.size(), 1u);
            const std::string move = bestmove_of(first.searches[0]);
            EXPECT_EQ(move, bestmove_of(again.searches[0])) << "seed " << seed;
            EXPECT_TRUE(is_legal(fen, move));
            played.insert(move);
        }
        EXPECT_GE(played.size(), 2u);
    }
}

TEST(StrengthPlay, ClassicInEitherModeAndUntouchedWhenOff) {
    // The budget ends these searches, never the clock.
    const std::vector<std::string> goes = {std::string("position fen ") + POSITIONS[2], "go depth 40",
                                           std::string("position fen ") + POSITIONS[1], "go depth 40"};
    // The limit plays Classic whatever the mode: the same nodes and moves.
    std::vector<std::string> modern = limited_setup(1600, 7);
    modern.push_back("setoption name Playing Mode value Modern");
    const Session classic_run = run_session(limited_setup(1600, 7), goes);
    const Session modern_run = run_session(modern, goes);
    ASSERT_EQ(classic_run.searches.size(), modern_run.searches.size());
    for (std::size_t i = 0; i < classic_run.searches.size(); i++)
        EXPECT_EQ(reproducible_lines(classic_run.searches[i]), reproducible_lines(modern_run.searches[i]));

    // With the limit off, a level set changes nothing.
    const std::vector<std::string> depth_goes = {std::string("position fen ") + POSITIONS[2], "go depth 6"};
    const Session plain = run_session({}, depth_goes);
    const Session with_elo =
        run_session({"setoption name UCI_Elo value 1320", "setoption name Strength Seed value 3"}, depth_goes);
    ASSERT_EQ(plain.searches.size(), 1u);
    ASSERT_EQ(with_elo.searches.size(), 1u);
    EXPECT_EQ(reproducible_lines(plain.searches[0]), reproducible_lines(with_elo.searches[0]));
}

TEST(StrengthPlay, HeldSearchesWaitForStopAndPonderhit) {
    EngineProcess engine;
    ASSERT_TRUE(engine_start(engine));
    for (const std::string& line : limited_setup(1500, 0)) engine_send_line(engine, line);
    for (const char* release : {"stop", "ponderhit"}) {
        SCOPED_TRACE(release);
        engine_send_line(engine, "position startpos moves e2e4");
        engine_send_line(engine,
                         std::string("go ") + (release[0] == 's' ? "infinite" : "ponder wtime 5000 btime 5000"));
        // The budget is spent long before this, but the move is held.
        engine_idle(engine, 300);
        std::vector<std::string> lines;
        std::string line;
        while (engine_read_line(engine, line, 0)) lines.push_back(line);
        for (const std::string& l : lines) EXPECT_FALSE(starts_with(l, "bestmove")) << l;
        engine_send_line(engine, release);
        ASSERT_TRUE(engine_read_until(engine, "bestmove", SEARCH_TIMEOUT_MS, &lines));
        EXPECT_TRUE(is_legal("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", bestmove_of(lines)));
    }
    engine_send_line(engine, "quit");
    EXPECT_TRUE(engine_wait(engine).exited);
}

}  // namespace
