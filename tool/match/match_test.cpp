// The match runner end to end: a short match of two Korvel configurations,
// its report, its PGN replayed move by move, and the tuning data made from it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "board/move_text.h"
#include "shell/position.h"
#include "testing/test_environment.h"
#include "tool/match/pgn.h"
#include "tool/match/referee.h"
#include "tool/match/san.h"

namespace {

// These tests run the built tool and engine binaries as shell commands and check what comes back:
// exit status, printed report and files written. Most match tests follow one path: run starts the
// command, read_all parses its PGN file, and each game is replayed on a fresh Referee that rules
// on every move. The PGN test needs no process and takes one hand-made GameRecord through
// game_to_pgn and read_pgn_game. Tests that write files work in a directory from temp_dir and
// empty it before removing it.
struct CommandRun {
    std::string output;
    int status = -1;
};

// The parentheses put the whole command in a subshell, so 2>&1 applies to all of it: a command
// that sends its own stdout to a file still delivers its stderr here. The status is the raw wait
// status from pclose, which is 0 only for a normal exit with code 0, and it stays -1 when the pipe
// cannot be opened.
CommandRun run(const std::string& command) {
    CommandRun r;
    FILE* pipe = popen(("(" + command + ") 2>&1").c_str(), "r");
    if (pipe == nullptr) return r;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, got);
    r.status = pclose(pipe);
    return r;
}

std::string temp_dir() {
    // mkdtemp writes the unique name over the X characters, so this must be a writable array. The
    // returned pointer points into it, and the conversion to std::string copies the name before
    // the array goes away.
    char pattern[] = "/tmp/korvel-match-XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir != nullptr ? dir : "/tmp";
}

// A file that cannot be opened gives an empty vector, so callers check the number of games before
// they index into it.
std::vector<PgnGame> read_all(const std::string& path) {
    std::ifstream in(path);
    std::vector<PgnGame> games;
    PgnGame game;
    while (read_pgn_game(in, game)) games.push_back(game);
    return games;
}

TEST(Match, ShortMatchOfTwoKorvelConfigurations) {
    const std::string dir = temp_dir();
    const std::string pgn = dir + "/games.pgn";
    // The double quotes inside the command keep an option name with spaces together as one shell
    // argument. Six games make three pairs, which is the count the report checks below expect.
    const std::string command = std::string(KORVEL_TOOL_BINARY) + " match -engine cmd=" + KORVEL_BINARY +
                                " name=Plain -engine cmd=" + KORVEL_BINARY +
                                " name=NoNull option.NullMove=Never \"option.Checks in Quiescence=Never\""
                                " -tc depth=2 -games 6 -concurrency 2 -report 0 -sprt elo0=0 elo1=20 -pgn " +
                                pgn + " -openings " + KORVEL_SOURCE_DIR "/tool/data/openings.epd";
    const CommandRun match = run(command);
    ASSERT_EQ(match.status, 0) << match.output;
    EXPECT_NE(match.output.find("--- Plain vs NoNull: 6 games"), std::string::npos) << match.output;
    EXPECT_NE(match.output.find("Elo (pentanomial, 3 pairs)"), std::string::npos) << match.output;
    EXPECT_NE(match.output.find("SPRT elo0=0 elo1=20"), std::string::npos) << match.output;
    EXPECT_NE(match.output.find("Plain: 0 lost on time, 0 illegal moves, 0 crashes"), std::string::npos);
    // The pairs hold the same points as the games.
    int wins = -1, draws = -1, losses = -1, pairs[5] = {-1, -1, -1, -1, -1};
    // The counts start at -1, so a line that sscanf fails to parse cannot add up to the expected
    // totals by accident.
    const std::size_t total_at = match.output.find("6 games, +");
    ASSERT_NE(total_at, std::string::npos);
    std::sscanf(match.output.c_str() + total_at, "6 games, +%d =%d -%d", &wins, &draws, &losses);
    const std::size_t pairs_at = match.output.find("Pairs by points 0/0.5/1/1.5/2: ");
    ASSERT_NE(pairs_at, std::string::npos);
    std::sscanf(match.output.c_str() + pairs_at, "Pairs by points 0/0.5/1/1.5/2: %d %d %d %d %d", &pairs[0], &pairs[1],
                &pairs[2], &pairs[3], &pairs[4]);
    EXPECT_EQ(wins + draws + losses, 6);
    EXPECT_EQ(pairs[0] + pairs[1] + pairs[2] + pairs[3] + pairs[4], 3);
    // Both sides count half points for Plain. Index i of pairs stands for a pair worth i half
    // points, so it is weighted by i. For example, +2 =3 -1 is 2*2+3 = 7 half points, and pairs of
    // 1, 1 and 1.5 points give 2+2+3 = 7.
    EXPECT_EQ(2 * wins + draws, pairs[1] + 2 * pairs[2] + 3 * pairs[3] + 4 * pairs[4]);

    const std::vector<PgnGame> games = read_all(pgn);
    ASSERT_EQ(games.size(), 6u);
    int plain_white = 0;
    for (const PgnGame& game : games) {
        // Each game replays legally from its FEN, and a decisive game without
        // adjudication ends in mate; a drawn one by a rule the referee sees.
        auto referee = std::make_unique<Referee>();
        ASSERT_TRUE(referee_start(*referee, pgn_tag(game, "FEN")));
        EXPECT_EQ(pgn_tag(game, "SetUp"), "1");
        EXPECT_EQ(pgn_tag(game, "Limit"), "depth=2");
        EXPECT_EQ(pgn_tag(game, "Result"), game.result);
        // One move token is one ply, so the tag can be compared with the number of tokens read
        // back.
        EXPECT_EQ(pgn_tag(game, "PlyCount"), std::to_string(game.moves.size()));
        for (const std::string& san : game.moves) {
            // SAN has a meaning only in the position it is played from, so each token is resolved
            // on the board as it stands before the move. The result is then turned into coordinate
            // text, the only notation referee_play takes.
            const int move = move_from_san(referee->board, san);
            ASSERT_NE(move, 0) << san;
            char text[8];
            move_to_text(move, text, sizeof text);
            ASSERT_TRUE(referee_play(*referee, text, nullptr));
        }
        // The referee now holds the final position, so its verdict can be compared with the result
        // written in the file.
        const GameEnd end = referee_end(*referee);
        EXPECT_EQ(pgn_tag(game, "Termination"), "normal");
        if (game.result == "1/2-1/2") {
            // NONE would mean the game was called a draw while play could still go on, and
            // CHECKMATE would contradict a draw.
            EXPECT_TRUE(end != GameEnd::NONE && end != GameEnd::CHECKMATE);
        } else {
            EXPECT_EQ(end, GameEnd::CHECKMATE);
        }
        // The comparison adds 1 for each game in which Plain had White; with colours swapped
        // inside each of the three pairs, that makes 3.
        plain_white += pgn_tag(game, "White") == "Plain";
    }
    EXPECT_EQ(plain_white, 3);  // colours reversed per opening

    // Tuning data: "<FEN> | <result>" for each position past the skipped plies.
    const CommandRun data =
        run(std::string(KORVEL_TOOL_BINARY) + " tunedata -skip 4 " + pgn + " > " + dir + "/data.txt");
    ASSERT_EQ(data.status, 0) << data.output;
    // The positions go to stdout, which is redirected to data.txt, so the summary can reach
    // data.output only through stderr.
    EXPECT_NE(data.output.find("6 games read, 6 used"), std::string::npos) << data.output;
    std::ifstream in(dir + "/data.txt");
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        lines++;
        const std::size_t bar = line.find(" | ");
        ASSERT_NE(bar, std::string::npos) << line;
        // The separator is three characters long, so the label starts at bar + 3 and the FEN is
        // all that precedes bar.
        const std::string label = line.substr(bar + 3);
        EXPECT_TRUE(label == "1.0" || label == "0.5" || label == "0.0") << line;
        auto referee = std::make_unique<Referee>();
        ASSERT_TRUE(referee_start(*referee, line.substr(0, bar))) << line;
        // Positions with the side to move in check must have been left out of the tuning data.
        EXPECT_FALSE(side_in_check(referee->board)) << line;
    }
    EXPECT_GT(lines, 30);
    std::remove((dir + "/data.txt").c_str());
    std::remove(pgn.c_str());
    // rmdir removes only an empty directory, so the files have to go first.
    rmdir(dir.c_str());
}

// Chess960 games: both engines told, the start positions by number, every
// move (castling as king takes rook) legal under the referee's Chess960 rules.
TEST(Match, Chess960GamesReplayUnderChess960Rules) {
    const std::string dir = temp_dir();
    const std::string pgn = dir + "/games.pgn";
    // No -openings file is given here: the start positions come from the Chess960 numbering, and
    // -seed fixes the seed for the run.
    const CommandRun match = run(std::string(KORVEL_TOOL_BINARY) + " match -engine cmd=" + KORVEL_BINARY +
                                 " name=A -engine cmd=" + KORVEL_BINARY +
                                 " name=B -chess960 -tc depth=3 -games 6 -seed 5 -concurrency 2 -report 0 -pgn " + pgn);
    ASSERT_EQ(match.status, 0) << match.output;
    EXPECT_NE(match.output.find("from the Chess960 start positions"), std::string::npos) << match.output;
    EXPECT_NE(match.output.find("A: 0 lost on time, 0 illegal moves, 0 crashes"), std::string::npos) << match.output;
    EXPECT_NE(match.output.find("B: 0 lost on time, 0 illegal moves, 0 crashes"), std::string::npos) << match.output;
    const std::vector<PgnGame> games = read_all(pgn);
    ASSERT_EQ(games.size(), 6u);
    for (const PgnGame& game : games) {
        EXPECT_EQ(pgn_tag(game, "Variant"), "chess960");
        auto referee = std::make_unique<Referee>();
        // The third argument makes the board read the castling field and castling moves by
        // Chess960 rules. It must match how the game was played, or castling from unusual king and
        // rook files would not replay.
        ASSERT_TRUE(referee_start(*referee, pgn_tag(game, "FEN"), true));
        for (const std::string& san : game.moves) {
            const int move = move_from_san(referee->board, san);
            ASSERT_NE(move, 0) << san;
            char text[8];
            move_to_text(move, text, sizeof text);
            ASSERT_TRUE(referee_play(*referee, text, nullptr)) << san;
        }
    }
    std::remove(pgn.c_str());
    rmdir(dir.c_str());
}

// A crash has to cost the engine only the game it happened in: that game is lost and recorded, the
// match goes on, and the tool still exits with 0.
TEST(Match, EngineThatCrashesIsStartedAfreshForTheNextGame) {
    // A stand-in that dies at its first "go"; started again, it is Korvel.
    const std::string dir = temp_dir();
    // The file named crashed carries the state from one process to the next. The first process
    // finds no such file, answers the handshake, then creates it and exits with 1 at "go". The
    // next process finds it and replaces itself with Korvel through exec.
    const std::string script = "if [ -f " + dir + "/crashed ]; then exec " + KORVEL_BINARY +
                               "; fi; while read -r line; do case \"$line\" in uci) echo uciok;; isready) echo "
                               "readyok;; go*) touch " +
                               dir + "/crashed; exit 1;; quit) exit 0;; esac; done";
    // The single quotes hand the whole script to the tool as one argument. This works because the
    // script uses only double quotes inside.
    const std::string command = std::string(KORVEL_TOOL_BINARY) + " match -engine cmd=/bin/sh arg=-c 'arg=" + script +
                                "' name=Fragile -engine cmd=" + KORVEL_BINARY +
                                " name=Steady -tc depth=1 -games 2 -concurrency 1 -report 0 -pgn " + dir +
                                "/games.pgn -openings " + KORVEL_SOURCE_DIR "/tool/data/openings.epd";
    const CommandRun match = run(command);
    EXPECT_EQ(match.status, 0) << match.output;
    // Fragile has White in game 1, so its crash is scored 0-1 and the reason names White's engine.
    EXPECT_NE(match.output.find("Game 1/2: Fragile vs Steady 0-1 (White's engine stopped (crash or closed pipe))"),
              std::string::npos)
        << match.output;
    EXPECT_NE(match.output.find("Fragile: 0 lost on time, 0 illegal moves, 1 crashes or closed pipes"),
              std::string::npos)
        << match.output;
    const std::vector<PgnGame> games = read_all(dir + "/games.pgn");
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(pgn_tag(games[0], "Termination"), "abandoned");
    EXPECT_EQ(pgn_tag(games[1], "Termination"), "normal");
    EXPECT_GT(games[1].moves.size(), 10u);
    std::remove((dir + "/crashed").c_str());
    std::remove((dir + "/games.pgn").c_str());
    rmdir(dir.c_str());
}

TEST(Match, BadArgumentsAreRefused) {
    const std::string tool = KORVEL_TOOL_BINARY;
    const std::string korvel = KORVEL_BINARY;
    // The cases are, in order: no engines, a single engine, an unreadable time control, zero
    // games, an elo0 above elo1, an unknown engine key and an unknown variant.
    for (const std::string& arguments : {
             std::string(" match"),
             " match -engine cmd=" + korvel,
             " match -engine cmd=" + korvel + " -engine cmd=" + korvel + " -tc fast",
             " match -engine cmd=" + korvel + " -engine cmd=" + korvel + " -games 0",
             " match -engine cmd=" + korvel + " -engine cmd=" + korvel + " -sprt elo0=5 elo1=0",
             " match -engine cmd=" + korvel + " -engine colour=red",
             " match -engine cmd=" + korvel + " -engine cmd=" + korvel + " -variant crazyhouse",
         }) {
        const CommandRun r = run(tool + arguments);
        // WEXITSTATUS takes the exit code out of the raw wait status that run stores. Code 2
        // stands for a refused command line.
        EXPECT_EQ(WEXITSTATUS(r.status), 2) << arguments << "\n" << r.output;
    }
    // A mistyped option stops the match before any game.
    const CommandRun typo =
        run(tool + " match -engine cmd=" + korvel + " option.Hsh=8 -engine cmd=" + korvel + " -tc depth=1 -games 2");
    // This failure exits with 1, not 2: the command line itself is well formed, and the option
    // name is what the engine does not have.
    EXPECT_EQ(WEXITSTATUS(typo.status), 1);
    EXPECT_NE(typo.output.find("has no option \"Hsh\""), std::string::npos) << typo.output;
    // An unlisted option the engine accepts is sent with hidden.NAME=VALUE.
    const CommandRun hidden =
        run(tool + " match -engine cmd=" + korvel +
            " \"option.Playing Mode=Modern\" \"hidden.Modern Razoring=false\" -engine cmd=" + korvel +
            " -tc depth=1 -games 2 -report 0");
    EXPECT_EQ(WEXITSTATUS(hidden.status), 0) << hidden.output;
    EXPECT_NE(hidden.output.find(": 2 games"), std::string::npos) << hidden.output;
}

TEST(Pgn, WrittenGamesReadBack) {
    GameRecord game;
    game.white = "A \"quoted\" name";
    game.black = "B";
    // Black is to move here, so the move text must open with "1..." and White's first move must
    // carry number 2.
    game.start_fen = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
    game.start_fullmove = 1;
    const char* sans[] = {"e5", "Nf3", "Nc6", "Bb5", "a6"};
    for (const char* san : sans) {
        PlayedMove move;
        move.san = san;
        move.report.has_score = true;
        // The value is in hundredths of a pawn, so -12 is written as -0.12.
        move.report.value = -12;
        move.report.depth = 9;
        move.elapsed_ms = 1234;
        game.moves.push_back(move);
    }
    game.moves[4].report.mate = true;
    game.moves[4].report.value = -3;
    game.result = GameResult::BLACK_WINS;
    game.termination = Termination::TIME_FORFEIT;
    game.reason = "White loses on time";
    PgnTags tags;
    tags.round = "7";
    // A fixed date keeps game_to_pgn from putting in the current day.
    tags.date = "2026.01.02";
    tags.time_control = "10+0.1";
    const std::string text = game_to_pgn(game, tags);
    // Wrapping does not split these expected strings: the first line breaks only after "3. Bb5",
    // at 76 characters, where the next 16-character comment would pass 80.
    EXPECT_NE(text.find("1... e5 {-0.12/9 1.234s} 2. Nf3"), std::string::npos) << text;
    EXPECT_NE(text.find("a6 {-M3/9 1.234s} {White loses on time} 0-1"), std::string::npos) << text;

    // Two copies, the second after a line of stray text, then a game in
    // another program's style: move numbers glued on, variations, glyphs.
    std::istringstream in(text + text +
                          "[Event \"x\"]\n[Result \"1-0\"]\n\n1.e4 e5 (1...c5 2.Nf3) 2.Nf3 $1 Nc6 ; rest\n3.Bb5 1-0\n");
    PgnGame read;
    for (int copy = 0; copy < 2; copy++) {
        ASSERT_TRUE(read_pgn_game(in, read));
        EXPECT_EQ(pgn_tag(read, "White"), game.white);
        EXPECT_EQ(pgn_tag(read, "Termination"), "time forfeit");
        EXPECT_EQ(pgn_tag(read, "TimeControl"), "10+0.1");
        EXPECT_EQ(pgn_tag(read, "FEN"), game.start_fen);
        // Moves come back without numbers and comments, so they equal the list the game was built
        // from.
        EXPECT_EQ(read.moves, std::vector<std::string>(std::begin(sans), std::end(sans)));
        EXPECT_EQ(read.result, "0-1");
    }
    ASSERT_TRUE(read_pgn_game(in, read));
    // The reader strips "1." from "1.e4", drops the variation in parentheses and the glyph "$1",
    // and ignores "; rest" up to the end of its line.
    EXPECT_EQ(read.moves, (std::vector<std::string>{"e4", "e5", "Nf3", "Nc6", "Bb5"}));
    EXPECT_EQ(read.result, "1-0");
    // With nothing left, the reader has neither tags nor moves to return.
    EXPECT_FALSE(read_pgn_game(in, read));

    // Windows line ends, and a game whose result marker is missing: the next
    // game's tags start a new game.
    std::istringstream crlf("[Event \"a\"]\r\n\r\n1. d4 d5\r\n[Event \"b\"]\r\n\r\n1. c4 *\r\n");
    ASSERT_TRUE(read_pgn_game(crlf, read));
    EXPECT_EQ(pgn_tag(read, "Event"), "a");
    EXPECT_EQ(read.moves, (std::vector<std::string>{"d4", "d5"}));
    // The result stays empty because the next tag line ended this game before a marker was seen.
    EXPECT_EQ(read.result, "");
    ASSERT_TRUE(read_pgn_game(crlf, read));
    // The tag line that ended game "a" must be read again here, or game "b" would lose its Event
    // tag.
    EXPECT_EQ(pgn_tag(read, "Event"), "b");
    EXPECT_EQ(read.moves, (std::vector<std::string>{"c4"}));
    EXPECT_EQ(read.result, "*");
}

}  // namespace
