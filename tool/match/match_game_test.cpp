// Games against scripted stand-in engines (small shell scripts speaking just
// enough UCI), for the faults a real engine seldom shows on demand: time
// forfeits, illegal moves, crashes; and the adjudication rules.
#include "tool/match/match_game.h"

#include <gtest/gtest.h>

#include <string>

#include "board/board.h"
#include "testing/test_environment.h"
#include "tool/match/uci_engine.h"

namespace {

// A stand-in that answers the handshake and plays on_go's output for each "go".
EngineSpec scripted(const std::string& name, const std::string& on_go) {
    EngineSpec spec;
    spec.name = name;
    // Commands without a branch here, such as position or setoption, are read and draw no answer.
    // The loop handles one line at a time, so a sleep in on_go also holds back the answers to
    // later lines. As on_go is pasted in as shell code, it may print several lines or exit.
    const std::string script =
        "while read -r line; do case \"$line\" in "
        "uci) echo 'id name Script'; echo 'option name Threads type spin default 1 min 1 max 8'; echo uciok;; "
        "isready) echo readyok;; "
        "go*) " +
        on_go +
        ";; "
        "quit) exit 0;; esac; done";
    spec.command = {"/bin/sh", "-c", script};
    return spec;
}

// Brings both engines to the state play_game requires: started and told of a new game. The checks
// are EXPECT because gtest's ASSERT returns from a void function and cannot stand in a
// constructor; after a failed start the test therefore runs on.
struct Players {
    UciEngine white, black;
    Players(const EngineSpec& w, const EngineSpec& b) {
        EXPECT_TRUE(uci_start(white, w)) << white.error;
        EXPECT_TRUE(uci_start(black, b)) << black.error;
        EXPECT_TRUE(uci_new_game(white));
        EXPECT_TRUE(uci_new_game(black));
    }
};

// Both sides share this control unless play_game is given one per side. A forfeit needs thought
// beyond the remaining clock plus the 50 ms margin.
GameSettings clock_settings(long long base_ms, long long increment_ms) {
    GameSettings settings;
    settings.tc.kind = TimeControl::CLOCK;
    settings.tc.base_ms = base_ms;
    settings.tc.increment_ms = increment_ms;
    settings.margin_ms = 50;
    return settings;
}

TEST(MatchGame, IllegalMoveLosesAndLegalMovesAreRecorded) {
    Players p(scripted("W", "echo 'info depth 3 score cp 25'; echo 'bestmove e2e4'"),
              scripted("B", "echo 'bestmove e7e4'"));
    // White's e2e4 stands; Black's e7e4 would take a pawn three squares, so the game ends on the
    // second ply.
    const GameRecord game = play_game(p.white, p.black, START_FEN, clock_settings(5000, 0));
    EXPECT_EQ(game.result, GameResult::WHITE_WINS);
    EXPECT_EQ(game.termination, Termination::ILLEGAL_MOVE);
    EXPECT_EQ(game.reason, "Black makes an illegal move: e7e4");
    // The illegal move itself is not recorded, only named in the reason.
    ASSERT_EQ(game.moves.size(), 1u);
    EXPECT_EQ(game.moves[0].san, "e4");
    EXPECT_EQ(game.moves[0].report.value, 25);
    EXPECT_EQ(game.moves[0].report.depth, 3);
    EXPECT_EQ(game.white, "W");
    // An illegal move is still an answer to go, so neither engine is left thinking.
    EXPECT_FALSE(game.out_of_step[0] || game.out_of_step[1]);
}

TEST(MatchGame, FlagFallLosesOnTime) {
    // 300 ms of thought against a 100 ms clock and a 50 ms margin.
    Players p(scripted("W", "sleep 0.3; echo 'bestmove e2e4'"), scripted("B", "echo 'bestmove e7e5'"));
    // The flag falls at about 150 ms, while White still sleeps; the move it prints later is not
    // played, so the record stays empty.
    const GameRecord game = play_game(p.white, p.black, START_FEN, clock_settings(100, 0));
    EXPECT_EQ(game.result, GameResult::BLACK_WINS);
    EXPECT_EQ(game.termination, Termination::TIME_FORFEIT);
    EXPECT_EQ(game.reason, "White loses on time");
    EXPECT_TRUE(game.moves.empty());
    EXPECT_TRUE(game.out_of_step[0]);
    // The late answer is read away and the engine is usable again.
    EXPECT_TRUE(uci_recover(p.white));
}

// The side whose time ran out loses only if the opponent has more than a king. Both games end
// during White's first think, so Black's scripted move is not reached. The second game takes new
// engines because the first White is left out of step by its forfeit.
TEST(MatchGame, FlagFallAgainstABareKingDraws) {
    Players p(scripted("W", "sleep 0.3; echo 'bestmove a1a2'"), scripted("B", "echo 'bestmove e8d8'"));
    const GameRecord game = play_game(p.white, p.black, "4k3/8/8/8/8/8/8/Q3K3 w - - 0 1", clock_settings(100, 0));
    EXPECT_EQ(game.result, GameResult::DRAW);
    EXPECT_EQ(game.termination, Termination::TIME_FORFEIT);
    EXPECT_EQ(game.reason, "White runs out of time against a bare king: draw");
    // With a single pawn left, the opponent could still mate: a loss.
    Players q(scripted("W", "sleep 0.3; echo 'bestmove a1a2'"), scripted("B", "echo 'bestmove e8d8'"));
    const GameRecord pawn = play_game(q.white, q.black, "4k3/7p/8/8/8/8/8/Q3K3 w - - 0 1", clock_settings(100, 0));
    EXPECT_EQ(pawn.result, GameResult::BLACK_WINS);
}

TEST(MatchGame, ThinkingWithinTheClockIsNoForfeit) {
    // 150 ms per move against 2 s: the clock runs down but holds; the second
    // white move is then illegal (the pawn stands on e4 already).
    Players p(scripted("W", "sleep 0.15; echo 'bestmove e2e4'"), scripted("B", "echo 'bestmove e7e5'"));
    // White's clock goes from 2000 to about 1860 ms after its first move (150 spent, 10 added),
    // well enough for the second think.
    const GameRecord game = play_game(p.white, p.black, START_FEN, clock_settings(2000, 10));
    EXPECT_EQ(game.termination, Termination::ILLEGAL_MOVE);
    ASSERT_EQ(game.moves.size(), 2u);
    // The sleep gives a firm lower bound; the upper one is loose, so that a slow machine does not
    // fail the test.
    EXPECT_GE(game.moves[0].elapsed_ms, 150);
    EXPECT_LT(game.moves[0].elapsed_ms, 1000);
}

TEST(MatchGame, MovetimeOvershootAndCrashLose) {
    GameSettings movetime;
    movetime.tc.kind = TimeControl::MOVETIME;
    // A wide margin, so that a loaded machine's slow answer stays inside it.
    movetime.tc.movetime_ms = 50;
    movetime.margin_ms = 400;
    {
        // Black sleeps 1000 ms where 50 + 400 = 450 ms are allowed.
        Players p(scripted("W", "echo 'bestmove e2e4'"), scripted("B", "sleep 1; echo 'bestmove e7e5'"));
        const GameRecord game = play_game(p.white, p.black, START_FEN, movetime);
        EXPECT_EQ(game.result, GameResult::WHITE_WINS);
        EXPECT_EQ(game.termination, Termination::TIME_FORFEIT);
    }
    {
        // The engine exits instead of answering: its pipe closes.
        Players p(scripted("W", "echo 'bestmove e2e4'"), scripted("B", "exit 3"));
        const GameRecord game = play_game(p.white, p.black, START_FEN, movetime);
        EXPECT_EQ(game.result, GameResult::WHITE_WINS);
        // A closed pipe is told apart from a timeout, though both lose the game and leave the
        // engine out of step.
        EXPECT_EQ(game.termination, Termination::ENGINE_FAULT);
        EXPECT_TRUE(game.out_of_step[1]);
    }
}

TEST(MatchGame, GameOverAtTheStartNeedsNoMove) {
    // White is mated in the start position: no engine is asked.
    Players p(scripted("W", "exit 1"), scripted("B", "exit 1"));
    // The scripts exit on their first go, so asking either engine would show as ENGINE_FAULT
    // instead of CHECKMATE. Since neither hears a go, the same pair can serve the next call too.
    const GameRecord game = play_game(p.white, p.black, "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
                                      clock_settings(1000, 0));
    EXPECT_EQ(game.result, GameResult::BLACK_WINS);
    EXPECT_EQ(game.termination, Termination::CHECKMATE);
    const GameRecord bad = play_game(p.white, p.black, "not a fen", clock_settings(1000, 0));
    EXPECT_EQ(bad.termination, Termination::NO_START);
}

TEST(MatchGame, EngineStartRefusesUnknownOptionsAndMissingPrograms) {
    EngineSpec spec = scripted("S", "echo 'bestmove 0000'");
    spec.options = {{"threads", "2"}};  // names compare without regard to case
    UciEngine engine;
    EXPECT_TRUE(uci_start(engine, spec)) << engine.error;
    // The script declares Threads; a mere prefix of that name must not match, and the error has to
    // quote the name as it was given.
    spec.options = {{"Thread", "2"}};
    EXPECT_FALSE(uci_start(engine, spec));
    EXPECT_NE(engine.error.find("no option \"Thread\""), std::string::npos) << engine.error;
    spec.command = {"/nonexistent/engine"};
    // With no options left, the refusal can only come from the program that does not exist.
    spec.options.clear();
    EXPECT_FALSE(uci_start(engine, spec));
}

TEST(MatchGame, AdjudicationRules) {
    // Scores are given from the mover's own view, as UCI engines report them; the adjudicator
    // turns Black's round to White's view before comparing.
    auto report = [](int cp) {
        SearchReport r;
        r.has_score = true;
        r.value = cp;
        r.depth = 10;
        return r;
    };
    Adjudication rules;
    // The limits count moves of each side, so 2 means a streak of four plies and 3, for draws, a
    // streak of six.
    rules.resign_moves = 2;
    rules.resign_score = 500;
    rules.draw_moves = 3;
    rules.draw_move_number = 30;
    rules.draw_score = 10;
    GameResult result;
    std::string reason;
    {
        // Black (mover 1) is lost by both engines' reckoning: White says +600,
        // Black says -550. Four plies of agreement end it.
        Adjudicator a{rules};
        int plies = 0;
        bool done = false;
        // From White's view the scores read +600, +550, +600, +550, all past 500 on the same side.
        // The cap of 20 only keeps a broken rule from looping for good.
        while (!done && plies < 20) {
            const int mover = plies % 2;
            done = a.after_move(mover, report(mover == 0 ? 600 : -550), 10, result, reason);
            plies++;
        }
        EXPECT_EQ(plies, 4);
        EXPECT_EQ(result, GameResult::WHITE_WINS);
        EXPECT_EQ(reason, "Black resigns (adjudication)");
    }
    {
        // One engine disagrees (Black thinks it stands well): no resignation.
        Adjudicator a{rules};
        // Black's own +100 is -100 from White's view, so each Black ply ends the streak that
        // White's +900 has just begun.
        for (int ply = 0; ply < 20; ply++)
            EXPECT_FALSE(a.after_move(ply % 2, report(ply % 2 == 0 ? 900 : 100), 10, result, reason));
        // A report without a score breaks a streak.
        Adjudicator b{rules};
        // Both engines see White lost: -700 from White, and Black's +700 turned round. Three plies
        // agree, one short of the four needed; the report without a score then resets the count,
        // and four fresh plies must follow.
        EXPECT_FALSE(b.after_move(0, report(-700), 10, result, reason));
        EXPECT_FALSE(b.after_move(1, report(700), 10, result, reason));
        EXPECT_FALSE(b.after_move(0, report(-700), 10, result, reason));
        EXPECT_FALSE(b.after_move(1, SearchReport{}, 10, result, reason));
        EXPECT_FALSE(b.after_move(0, report(-700), 10, result, reason));
        EXPECT_FALSE(b.after_move(1, report(700), 10, result, reason));
        EXPECT_FALSE(b.after_move(0, report(-700), 10, result, reason));
        EXPECT_TRUE(b.after_move(1, report(700), 10, result, reason));
        EXPECT_EQ(result, GameResult::BLACK_WINS);
    }
    {
        // Draw: level scores count only from move 30 on, six plies of them.
        Adjudicator a{rules};
        int ply = 0;
        // Scores of 5 lie inside the band of 10, but at move 25 they must not build up a streak.
        // The move number is passed in, not derived from the number of calls.
        for (; ply < 10; ply++) EXPECT_FALSE(a.after_move(ply % 2, report(ply % 2 ? -5 : 5), 25, result, reason));
        int more = 0;
        while (!a.after_move(ply % 2, report(0), 30, result, reason) && more < 20) {
            ply++;
            more++;
        }
        // The ply that ends the game leaves the loop before it is counted, so six level plies give
        // 5.
        EXPECT_EQ(more, 5);
        EXPECT_EQ(result, GameResult::DRAW);
    }
    {
        // Both off by default.
        Adjudicator a{Adjudication{}};
        // The adjudicator holds its rules by reference; brace initialisation of the aggregate
        // extends the temporary's life to that of a. Both engines agree that White is 2000 down,
        // yet with resign_moves at 0 no streak is long enough.
        for (int ply = 0; ply < 40; ply++)
            EXPECT_FALSE(a.after_move(ply % 2, report(ply % 2 ? 2000 : -2000), 60, result, reason));
    }
}

TEST(MatchGame, TimeControlText) {
    TimeControl tc;
    ASSERT_TRUE(parse_time_control("10+0.1", tc));
    EXPECT_EQ(tc.kind, TimeControl::CLOCK);
    EXPECT_EQ(tc.base_ms, 10000);
    EXPECT_EQ(tc.increment_ms, 100);
    EXPECT_EQ(time_control_tag(tc), "10+0.1");
    ASSERT_TRUE(parse_time_control("60", tc));
    // tc still held 100 from the text before, so a control without an increment has to clear the
    // field.
    EXPECT_EQ(tc.increment_ms, 0);
    ASSERT_TRUE(parse_time_control("movetime=50", tc));
    EXPECT_EQ(tc.movetime_ms, 50);
    EXPECT_EQ(time_control_tag(tc), "-");
    ASSERT_TRUE(parse_time_control("depth=4", tc));
    EXPECT_EQ(tc.depth, 4);
    ASSERT_TRUE(parse_time_control("nodes=20000", tc));
    EXPECT_EQ(tc.nodes, 20000);
    // These cover a missing part on either side of the plus, a negative base, a zero or
    // non-numeric limit, an unknown key and trailing characters.
    for (const char* bad : {"", "+1", "10+", "-5+1", "depth=0", "depth=x", "speed=3", "10+0.1x"})
        EXPECT_FALSE(parse_time_control(bad, tc)) << bad;
}

TEST(MatchGame, GoCommandsUnderEachSidesControl) {
    TimeControl fast, slow, depth;
    ASSERT_TRUE(parse_time_control("1+0.01", fast));
    ASSERT_TRUE(parse_time_control("4+0.04", slow));
    ASSERT_TRUE(parse_time_control("depth=5", depth));
    // The clocks are the remaining times, independent of each control's base.
    const long long clocks[2] = {900, 3500};
    const TimeControl* same[2] = {&fast, &fast};
    EXPECT_EQ(go_command(same, 0, clocks), "go wtime 900 btime 3500 winc 10 binc 10");
    EXPECT_EQ(go_command(same, 1, clocks), "go wtime 900 btime 3500 winc 10 binc 10");
    const TimeControl* odds[2] = {&fast, &slow};
    // Each colour's increment comes from its own control, whoever is to move.
    EXPECT_EQ(go_command(odds, 0, clocks), "go wtime 900 btime 3500 winc 10 binc 40");
    const TimeControl* mixed[2] = {&depth, &slow};
    EXPECT_EQ(go_command(mixed, 0, clocks), "go depth 5");
    // White plays to a depth and has no clock, so its 900 is not sent: Black's own time and
    // increment fill both sides' fields.
    EXPECT_EQ(go_command(mixed, 1, clocks), "go wtime 3500 btime 3500 winc 40 binc 40");
}

TEST(MatchGame, TimeOddsGiveEachSideItsOwnClock) {
    // 200 ms per move: Black's 5 s clock holds, White's 100 ms one falls.
    Players p(scripted("W", "sleep 0.2; echo 'bestmove e2e4'"), scripted("B", "sleep 0.2; echo 'bestmove e7e5'"));
    TimeControl white_tc, black_tc;
    ASSERT_TRUE(parse_time_control("0.1", white_tc));
    ASSERT_TRUE(parse_time_control("5", black_tc));
    // White has 100 + 50 = 150 ms for a think of 200. Under the settings' 1000 ms it would survive
    // this move, and its repeated e2e4 would end the game as illegal instead.
    const GameRecord game = play_game(p.white, p.black, START_FEN, clock_settings(1000, 0), &white_tc, &black_tc);
    EXPECT_EQ(game.termination, Termination::TIME_FORFEIT);
    EXPECT_EQ(game.result, GameResult::BLACK_WINS);
    Players q(scripted("W", "sleep 0.2; echo 'bestmove e2e4'"), scripted("B", "sleep 0.2; echo 'bestmove e7e5'"));
    const GameRecord reversed = play_game(q.white, q.black, START_FEN, clock_settings(1000, 0), &black_tc, &white_tc);
    EXPECT_EQ(reversed.termination, Termination::TIME_FORFEIT);
    EXPECT_EQ(reversed.result, GameResult::WHITE_WINS);
    // With the controls swapped, White's e4 is played and recorded before Black's flag falls.
    EXPECT_EQ(reversed.moves.size(), 1u);
}

TEST(MatchGame, InfoLinesGiveTheLastScore) {
    SearchReport r;
    // One report is carried through all these lines, each overwriting only what it states. The
    // depth must come from depth, not from seldepth.
    uci_read_info("info depth 7 seldepth 9 score cp -31 nodes 1000 pv e2e4 e7e5", r);
    EXPECT_TRUE(r.has_score);
    EXPECT_EQ(r.value, -31);
    EXPECT_EQ(r.depth, 7);
    uci_read_info("info depth 8 score mate -3 lowerbound pv e2e4", r);
    EXPECT_TRUE(r.mate);
    // A bound counts like an exact score, and value now holds moves to mate, negative when the
    // engine is the one being mated.
    EXPECT_EQ(r.value, -3);
    uci_read_info("info string score cp 999", r);  // free text
    uci_read_info("info nodes 5000", r);           // no score: the last stays
    EXPECT_EQ(r.value, -3);
    EXPECT_EQ(r.depth, 8);
}

}  // namespace
