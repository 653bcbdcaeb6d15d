// Modern mode's reports and game boundary through the real engine binary:
// whole lines (completed from the table) with a ponder move, the richer score
// lines, and "ucinewgame" starting a game from empty tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/draw.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "board/move_text.h"
#include "movegen/legal_move.h"
#include "movegen/move_list.h"
#include "testing/engine_process.h"
#include "testing/report_lines.h"
#include "testing/test_environment.h"

namespace {

#ifdef KORVEL_SANITIZED
constexpr int LINE_DEPTH = 7;
constexpr int LONG_LINE_FROM_DEPTH = 7;
#else
constexpr int LINE_DEPTH = 11;
constexpr int LONG_LINE_FROM_DEPTH = 10;
#endif
constexpr int SHORTEST_LINE = 4;
constexpr int SEARCH_TIMEOUT_MS = 60000;
constexpr int SEVERAL_THREADS = 3;

// Openings, middlegames with tactics, endgames with mates and with draws.
constexpr const char* LINE_POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 1",
    "r1q2rk1/2p1bppp/2Pp4/p6b/Q1PNp3/4B3/PP1R1PPP/2K4R w - - 2 18",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/8/1p1k4/p1p5/P1P5/1P1K4/8/8 w - - 0 1",
    "8/8/8/3k4/8/8/8/3KQ3 w - - 0 1",
};

// The lines of one session: the commands sent in order, a wait for "bestmove"
// after each "go".
std::vector<std::string> session(const std::vector<std::string>& commands) {
    EngineProcess engine;
    std::vector<std::string> lines;
    if (!engine_start(engine)) {
        ADD_FAILURE() << "engine did not start";
        return lines;
    }
    for (const std::string& command : commands) {
        engine_send_line(engine, command);
        if (starts_with(command, "go")) {
            EXPECT_TRUE(engine_read_until(engine, "bestmove", SEARCH_TIMEOUT_MS, &lines)) << command;
        }
    }
    engine_send_line(engine, "quit");
    engine_wait(engine);
    return lines;
}

// The value after a field's name, or -1 without it.
long long field(const std::vector<std::string>& w, const std::string& name) {
    for (std::size_t i = 0; i + 1 < w.size(); i++)
        if (w[i] == name) return std::stoll(w[i + 1]);
    return -1;
}

bool has_word(const std::vector<std::string>& w, const std::string& word) {
    return std::find(w.begin(), w.end(), word) != w.end();
}

// The moves after "pv".
std::vector<std::string> pv_moves(const std::vector<std::string>& w) {
    const auto at = std::find(w.begin(), w.end(), "pv");
    return at == w.end() ? std::vector<std::string>{} : std::vector<std::string>(at + 1, w.end());
}

enum class LineEnd { ILLEGAL, GOES_ON, MATE_OR_STALEMATE, DRAW };

// Plays the moves on a copy of the position: how the line ends.
LineEnd play_line(const Board& position, const std::vector<std::string>& moves) {
    auto board = std::make_unique<Board>(position);
    for (const std::string& text : moves) {
        const int move = move_from_text(text.c_str(), *board);
        if (move == MOVE_NONE || !move_is_legal(*board, move)) return LineEnd::ILLEGAL;
        UndoRecord undo;
        make_move(*board, undo, move);
    }
    MoveList legal;
    gen_legal_moves(*board, legal);
    if (legal.count == 0) return LineEnd::MATE_OR_STALEMATE;
    return is_draw(*board) ? LineEnd::DRAW : LineEnd::GOES_ON;
}

// Every exact Modern line at depth 10 or more has at least four moves unless
// it ends in mate or a draw by rule, with one thread and with several, one line
// and three; every line is legal, and every "bestmove" has a ponder move
// where the line goes on after the best move.
TEST(ModernReports, LinesAreWholeAndBestMovesCarryAPonderMove) {
    struct Setup {
        int threads;
        int lines;
    };
    for (const Setup setup : {Setup{1, 1}, Setup{SEVERAL_THREADS, 1}, Setup{1, 3}, Setup{SEVERAL_THREADS, 3}}) {
        SCOPED_TRACE("threads " + std::to_string(setup.threads) + ", lines " + std::to_string(setup.lines));
        std::vector<std::string> commands = {"setoption name Playing Mode value Modern",
                                             "setoption name Threads value " + std::to_string(setup.threads),
                                             "setoption name MultiPV value " + std::to_string(setup.lines)};
        for (const char* fen : LINE_POSITIONS) {
            commands.push_back(std::string("position fen ") + fen);
            commands.push_back("go depth " + std::to_string(LINE_DEPTH));
        }
        const std::vector<std::string> lines = session(commands);
        auto position = std::make_unique<Board>();
        std::size_t next = 0;
        board_from_fen(*position, LINE_POSITIONS[next]);
        int long_lines = 0;
        std::vector<std::string> last_pv;
        for (const std::string& line : lines) {
            const std::vector<std::string> w = words(line);
            if (w.empty()) continue;
            if (w[0] == "bestmove") {
                ASSERT_LT(next, std::size(LINE_POSITIONS));
                // The ponder move is the line's second move, the line that of the best move.
                const bool goes_on =
                    !last_pv.empty() && last_pv[0] == w[1] && play_line(*position, {w[1]}) == LineEnd::GOES_ON;
                if (goes_on) {
                    ASSERT_EQ(w.size(), 4u) << line;
                    EXPECT_EQ(w[2], "ponder");
                    EXPECT_NE(play_line(*position, {w[1], w[3]}), LineEnd::ILLEGAL) << line;
                }
                next++;
                if (next < std::size(LINE_POSITIONS)) board_from_fen(*position, LINE_POSITIONS[next]);
                last_pv.clear();
                continue;
            }
            const std::vector<std::string> moves = pv_moves(w);
            if (moves.empty()) continue;
            if (field(w, "multipv") <= 1) last_pv = moves;
            const LineEnd end = play_line(*position, moves);
            EXPECT_NE(end, LineEnd::ILLEGAL) << LINE_POSITIONS[next] << ": " << line;
            // A bound's line may stop where the search stopped knowing it:
            // a refuted move's reply has no best move of its own to follow.
            if (field(w, "depth") < LONG_LINE_FROM_DEPTH || has_word(w, "lowerbound") || has_word(w, "upperbound"))
                continue;
            long_lines++;
            if (static_cast<int>(moves.size()) < SHORTEST_LINE) {
                EXPECT_TRUE(end == LineEnd::MATE_OR_STALEMATE || end == LineEnd::DRAW)
                    << LINE_POSITIONS[next] << ": " << line;
            }
        }
        EXPECT_EQ(next, std::size(LINE_POSITIONS));
        EXPECT_GT(long_lines, 0);
    }
}

// Modern's score lines carry seldepth, nps and hashfull, nps from the first
// line on (nodes over the elapsed time, at least a millisecond), and so do
// its statistics lines; Classic's carry none of them.
TEST(ModernReports, ScoreLinesCarrySeldepthNpsAndHashfull) {
    const char* fen = LINE_POSITIONS[1];
    for (const char* mode : {"Modern", "Classic"}) {
        SCOPED_TRACE(mode);
        const std::vector<std::string> lines = session({std::string("setoption name Playing Mode value ") + mode,
                                                        std::string("position fen ") + fen, "go depth 8"});
        const bool modern = std::string(mode) == "Modern";
        int score_lines = 0;
        for (const std::string& line : lines) {
            const std::vector<std::string> w = words(line);
            const bool statistics = starts_with(line, "info nodes");
            if (!starts_with(line, "info score") && !statistics) continue;
            const long long nodes = field(w, "nodes"), time = field(w, "time"), nps = field(w, "nps");
            if (statistics) {
                if (modern) {
                    EXPECT_NEAR(nps, nodes * 1000.0 / std::max(time, 1LL), 1.0) << line;
                }
                continue;
            }
            score_lines++;
            if (!modern) {
                EXPECT_EQ(field(w, "seldepth"), -1) << line;
                EXPECT_EQ(nps, -1) << line;
                EXPECT_EQ(field(w, "hashfull"), -1) << line;
                continue;
            }
            EXPECT_GE(field(w, "seldepth"), 1) << line;
            EXPECT_NEAR(nps, nodes * 1000.0 / std::max(time, 1LL), 1.0) << line;
            EXPECT_GT(nps, 0) << line;
            const long long hashfull = field(w, "hashfull");
            EXPECT_TRUE(hashfull >= 0 && hashfull <= 1000) << line;
        }
        EXPECT_GT(score_lines, 0);
    }
}

// "ucinewgame" in Modern empties the tables: a search after it is the one a
// fresh process makes, where a repeated search on warm tables differs. In
// Classic it changes nothing: the search after it is the warm one.
TEST(ModernReports, NewGameEmptiesModernsTablesOnly) {
    const std::string warm_up = std::string("position fen ") + LINE_POSITIONS[3];
    const std::string position = std::string("position fen ") + LINE_POSITIONS[2];
    const std::string go = "go depth 8";
    for (const char* mode : {"Modern", "Classic"}) {
        SCOPED_TRACE(mode);
        const std::string setup = std::string("setoption name Playing Mode value ") + mode;
        // The lines of the last search of the session.
        const auto last_search = [](const std::vector<std::string>& lines) {
            std::vector<std::string> last;
            for (const std::string& line : lines) {
                last.push_back(line);
                if (starts_with(line, "bestmove") && &line != &lines.back()) last.clear();
            }
            return reproducible_lines(last, HashfullLines::KEEP);
        };
        const std::vector<std::string> fresh = last_search(session({setup, position, go}));
        const std::vector<std::string> warm = last_search(session({setup, warm_up, go, position, go, position, go}));
        const std::vector<std::string> new_game =
            last_search(session({setup, warm_up, go, position, go, "ucinewgame", "isready", position, go}));
        ASSERT_FALSE(fresh.empty());
        EXPECT_NE(warm, fresh);
        if (std::string(mode) == "Modern")
            EXPECT_EQ(new_game, fresh);
        else
            EXPECT_EQ(new_game, warm);
    }
}

}  // namespace
