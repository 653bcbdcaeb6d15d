// The match runner: engines per worker thread, games from the openings with
// colours reversed per pair, results, PGN and the sequential test.
#include "tool/match/match.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "board/fen.h"
#include "board/move_text.h"
#include "movegen/legal_move.h"
#include "movegen/move_list.h"
#include "tool/commands.h"
#include "tool/match/openings.h"
#include "tool/match/pgn.h"
#include "tool/match/referee.h"

#ifndef KORVEL_DEFAULT_OPENINGS
// Used when the build defines no path of its own. Being relative, it resolves only from the
// directory that holds tool/.
#define KORVEL_DEFAULT_OPENINGS "tool/data/openings.epd"
#endif

namespace {

const char USAGE[] =
    "usage: korvel-tool match -engine cmd=PROGRAM [name=NAME] [arg=ARG]... [option.NAME=VALUE]... [tc=CONTROL]\n"
    "                         [hidden.NAME=VALUE]...\n"
    "                         -engine cmd=PROGRAM ...\n"
    "         [-tc 10+0.1 | -tc movetime=MS | -tc depth=N | -tc nodes=N] [-games N] [-concurrency N]\n"
    "         [-openings FILE] [-chess960 | -variant fischerandom] [-seed N] [-random-plies N] [-noswap]\n"
    "         [-pgn FILE] [-event TEXT]\n"
    "         [-margin MS] [-stall MS] [-report N]\n"
    "         [-sprt elo0=0 elo1=10 alpha=0.05 beta=0.05]\n"
    "         [-resign movecount=3 score=600] [-draw movenumber=40 movecount=8 score=10]\n";

// The whole text must be a number within the range: "12x" stops at the x and is refused. strtoll
// reports overflow only through errno, which is therefore cleared first. The output is written
// even when the result is false, so callers must test the result before using it.
bool parse_int(const std::string& text, long long min, long long max, long long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text.c_str(), &end, 10);
    return *end == '\0' && errno == 0 && value >= min && value <= max;
}

// strtod also reads "inf" and "nan", which the last check refuses because no setting could be
// compared sensibly with them.
bool parse_double(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return *end == '\0' && std::isfinite(value);
}

// key=value words after a flag, up to the next flag.
std::vector<std::pair<std::string, std::string>> key_values(int argc, char** argv, int& i) {
    // On return i stands on the last word taken, so the caller's own i++ moves on to the next
    // flag. Since any word starting with '-' ends the list, a negative number can only be given
    // behind its key, as in elo0=-5.
    std::vector<std::pair<std::string, std::string>> pairs;
    while (i + 1 < argc && argv[i + 1][0] != '-') {
        const std::string word = argv[++i];
        const std::size_t eq = word.find('=');
        if (eq == std::string::npos) {
            // A word without '=' is kept with an empty value. The caller decides what that means,
            // and parse_double refuses it for numeric settings.
            pairs.emplace_back(word, "");
        } else {
            // Only the first '=' separates, so option.Path=a=b gives the value "a=b".
            pairs.emplace_back(word.substr(0, eq), word.substr(eq + 1));
        }
    }
    return pairs;
}

bool parse_engine(const std::vector<std::pair<std::string, std::string>>& words, EngineSpec& spec, bool& own_tc,
                  TimeControl& tc, std::string* error) {
    // Arguments are collected apart and appended after the loop, so arg= may stand before cmd= on
    // the command line and still follow the program name.
    std::vector<std::string> arguments;
    for (const auto& [key, value] : words) {
        if (key == "tc") {
            if (!parse_time_control(value, tc)) {
                *error = "bad engine control tc=" + value;
                return false;
            }
            own_tc = true;
        } else if (key == "cmd") {
            // The command is split at white space, with no quoting: "cmd=./engine --uci" becomes
            // two words. An argument that contains spaces has to come through arg=, which is kept
            // whole. A repeated cmd= replaces the earlier one.
            std::istringstream in(value);
            std::string part;
            spec.command.clear();
            while (in >> part) spec.command.push_back(part);
        } else if (key == "name") {
            spec.name = value;
        } else if (key == "arg") {
            arguments.push_back(value);
        } else if (key.rfind("option.", 0) == 0 && key.size() > 7) {
            spec.options.emplace_back(key.substr(7), value);
        } else if (key.rfind("hidden.", 0) == 0 && key.size() > 7) {
            spec.hidden_options.emplace_back(key.substr(7), value);
        } else {
            *error = "unknown engine setting \"" + key + "\"";
            return false;
        }
    }
    if (spec.command.empty()) {
        *error = "an engine needs cmd=PROGRAM";
        return false;
    }
    spec.command.insert(spec.command.end(), arguments.begin(), arguments.end());
    return true;
}

// The sign is always shown, so 12.34 becomes "+12.3". Infinite values, for which printf has its
// own spelling, are written out by hand.
std::string format_elo(double elo) {
    if (elo == 0) elo = 0;  // no "-0.0"
    if (std::isinf(elo)) return elo > 0 ? "+inf" : "-inf";
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f", elo);
    return text;
}

std::string elo_line(const EloEstimate& e) {
    if (!e.valid) return format_elo(e.elo) + " (no error bar yet: no spread in the results)";
    char text[96];
    // Half the width of the interval, which need not be centred on the estimate, so the real ends
    // follow in brackets. For low 10 and high 50 the line shows +/- 20.0. An infinite end makes
    // this infinite or NaN, and both are printed as "inf".
    const double half = (e.high - e.low) / 2;
    if (std::isfinite(half)) {
        std::snprintf(text, sizeof text, " +/- %.1f", half);
    } else {
        std::snprintf(text, sizeof text, " +/- inf");
    }
    return format_elo(e.elo) + text + " [" + format_elo(e.low) + ", " + format_elo(e.high) + "]";
}

// A machine busier than its cores starves the engines of time unevenly, and
// the results no longer measure strength at the stated control: say so.
void warn_if_overloaded(const char* when) {
    // One sample is the average over the last minute. The second call, after the match, therefore
    // sees the load the engines themselves caused.
    double load[1] = {0};
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    if (getloadavg(load, 1) == 1 && cores > 0 && load[0] > static_cast<double>(cores))
        std::printf("Warning: load average %.1f on %ld cores %s: the engines are short of processor time\n", load[0],
                    cores, when);
}

// An engine's own tc= wins over the shared -tc. The reference points into settings, which must
// outlive its use.
const TimeControl& engine_control(const MatchSettings& settings, int engine) {
    return settings.own_tc[engine] ? settings.engine_tc[engine] : settings.game.tc;
}

// Set by the first Ctrl-C (SIGINT): no new games start, the games under way
// finish and the report is printed. A second one ends the process at once.
volatile sig_atomic_t interrupted = 0;

// The handler only sets a flag that the workers look at between games, as little else is allowed
// in a signal handler. Restoring the default action is what lets the second Ctrl-C kill the
// process. The engines run in process groups of their own, so the terminal's signal does not reach
// them.
void on_interrupt(int) {
    interrupted = 1;
    signal(SIGINT, SIG_DFL);
}

// Shared by the workers; everything in it is guarded by the mutex.
struct MatchState {
    // record_game holds this for its whole length, so the tally, the PGN and the console lines of
    // two games never mix.
    std::mutex mutex;
    MatchTally tally;
    int finished = 0;
    std::map<Termination, int> terminations;
    int forfeits[2] = {0, 0}, illegal[2] = {0, 0}, faults[2] = {0, 0};  // by engine
    std::FILE* pgn = nullptr;
    std::string names[2];
    // This and stop are atomic because the workers read them between games without taking the
    // mutex.
    std::atomic<int> next_game{0};
    std::atomic<bool> stop{false};
    bool failed = false;
    std::string failure;
};

// The start position of game pair number pair: the opening, then the random
// plies (the same for both games of a pair).
std::string pair_start(const MatchSettings& settings, const std::vector<std::string>& openings,
                       const std::vector<int>& order, int pair) {
    // When the pairs outnumber the openings, the list starts again: with 100 openings, pair 205
    // uses order[5].
    const std::string& fen = openings[order[pair % static_cast<int>(order.size())]];
    if (settings.random_plies == 0) return fen;
    Referee referee;
    referee_start(referee, fen, settings.game.chess960);
    // The generator depends on the seed and the pair alone, not on the worker or on earlier games,
    // so both games of a pair get the same random plies and so does a repeated run. Seed 2 and
    // pair 3 give 2000009.
    std::mt19937_64 random(settings.seed * 1000003ULL + static_cast<unsigned>(pair));
    for (int ply = 0; ply < settings.random_plies; ply++) {
        MoveList legal;
        gen_legal_moves(referee.board, legal);
        if (legal.count == 0) break;
        char text[8];
        move_to_text(legal.moves[random() % legal.count], text, sizeof text);
        referee_play(referee, text, nullptr);
    }
    // If the random plies ended the game, the plain opening is used instead, so that the engines
    // still have a game to play.
    if (referee_end(referee) != GameEnd::NONE) return fen;
    return board_to_fen(referee.board, referee.fullmove);
}

// Called before every game for both engines. A running process is kept if it accepts a new game,
// otherwise it is replaced, and the caller's started flag follows the outcome. A false result
// means that the whole match is stopping.
bool ensure_engine(UciEngine& engine, const EngineSpec& spec, bool& started, MatchState& state) {
    if (started && uci_new_game(engine)) return true;
    // Not started yet, or out of step since its last game: a fresh process.
    uci_quit(engine);
    started = uci_start(engine, spec) && uci_new_game(engine);
    if (!started) {
        std::lock_guard<std::mutex> lock(state.mutex);
        // Only the first failure keeps its message, as other workers may fail too before they
        // notice the stop. run_match prints it at the end.
        if (!state.failed) state.failure = engine.error.empty() ? "an engine does not start" : engine.error;
        state.failed = true;
        state.stop = true;
    }
    return started;
}

void record_game(const MatchSettings& settings, MatchState& state, int game_number, int total, bool first_white,
                 const GameRecord& game) {
    // Taken by whichever worker has just finished a game, so games arrive here out of numerical
    // order.
    std::lock_guard<std::mutex> lock(state.mutex);
    const int first_colour = first_white ? 0 : 1;  // the first engine's colour index in the record
    // For a decisive game the first engine scores 1 when "White won" and "first engine was White"
    // agree. A Black win with the first engine playing Black compares false with false and gives
    // 1.
    double points = game.result == GameResult::DRAW ? 0.5 : (game.result == GameResult::WHITE_WINS) == first_white;
    tally_game(state.tally, game_number, points, settings.swap_colours);
    state.finished++;
    state.terminations[game.termination]++;
    // Faults are charged to the side that lost by them.
    const int loser_colour = game.result == GameResult::WHITE_WINS ? 1 : 0;
    // Turns a colour into an engine index. If White won while the first engine had Black, both
    // colours are 1 and the fault goes to engine 0.
    const int loser_engine = loser_colour == first_colour ? 0 : 1;
    if (game.termination == Termination::TIME_FORFEIT) state.forfeits[loser_engine]++;
    if (game.termination == Termination::ILLEGAL_MOVE) state.illegal[loser_engine]++;
    if (game.termination == Termination::ENGINE_FAULT) state.faults[loser_engine]++;

    if (state.pgn != nullptr) {
        PgnTags tags;
        tags.event = settings.event;
        tags.round = std::to_string(game_number + 1);
        const TimeControl& first = engine_control(settings, 0);
        const TimeControl& second = engine_control(settings, 1);
        // Controls are compared by their text. Equal ones share a single tag, with the limit
        // spelled out when it is not a clock. Different ones are written per side, and must be
        // swapped with the colours.
        if (time_control_text(first) == time_control_text(second)) {
            tags.time_control = time_control_tag(first);
            if (first.kind != TimeControl::CLOCK) tags.limit = time_control_text(first);
        } else {
            tags.white_control = time_control_text(first_white ? first : second);
            tags.black_control = time_control_text(first_white ? second : first);
        }
        const std::string text = game_to_pgn(game, tags);
        std::fwrite(text.data(), 1, text.size(), state.pgn);
        // Flushed after each game so that a run killed halfway keeps its finished games on disk.
        std::fflush(state.pgn);
    }
    const MatchCounts& c = state.tally.counts;
    const int played = c.wins + c.draws + c.losses;
    // A draw counts half: +3 =4 -1 gives 100 * (3 + 2) / 8 = 62.5%.
    std::printf("Game %d/%d: %s vs %s %s (%s) | %s vs %s: +%d =%d -%d, %.1f%%\n", game_number + 1, total,
                game.white.c_str(), game.black.c_str(), result_text(game.result), game.reason.c_str(),
                state.names[0].c_str(), state.names[1].c_str(), c.wins, c.draws, c.losses,
                100.0 * (c.wins + 0.5 * c.draws) / played);
    if (settings.sprt) {
        // With reversed colours the two games of a pair share an opening and are not independent,
        // so the test counts pairs. Without swapping each game stands alone.
        const SprtState s = settings.swap_colours ? sprt_pentanomial(c, settings.sprt_settings)
                                                  : sprt_trinomial(c, settings.sprt_settings);
        // Games under way are still recorded after the verdict, and the stop flag keeps them from
        // announcing it again.
        if (s.verdict != 0 && !state.stop) {
            std::printf("SPRT: %s after %d games (LLR %.2f outside [%.2f, %.2f]); the games under way finish\n",
                        s.verdict > 0 ? "H1 accepted" : "H0 accepted", played, s.llr, s.lower, s.upper);
            state.stop = true;
        }
    }
    // The last game is left out because run_match prints the full report itself.
    if (settings.report_every > 0 && played % settings.report_every == 0 && played < total)
        std::printf("%s", match_report(state.names[0], state.names[1], c, settings).c_str());
    std::fflush(stdout);
}

void worker(const MatchSettings& settings, const std::vector<std::string>& openings, const std::vector<int>& order,
            int total, MatchState& state) {
    // Each worker owns two engine processes for its whole life, so no engine is ever shared
    // between threads.
    UciEngine engines[2];
    bool started[2] = {false, false};
    for (;;) {
        if (state.stop || interrupted) break;
        // The atomic increment hands every worker a different number. The counter may run past
        // total, by one for each worker that finds nothing left.
        const int game_number = state.next_game++;
        if (game_number >= total) break;
        if (!ensure_engine(engines[0], settings.engines[0], started[0], state) ||
            !ensure_engine(engines[1], settings.engines[1], started[1], state))
            break;
        // With swapping, games 6 and 7 are both pair 3: the same start position, with the first
        // engine White in game 6 and Black in game 7. With -noswap it is White throughout and
        // every game takes the next opening.
        const bool first_white = !settings.swap_colours || game_number % 2 == 0;
        const int pair = settings.swap_colours ? game_number / 2 : game_number;
        const std::string fen = pair_start(settings, openings, order, pair);
        UciEngine& white = first_white ? engines[0] : engines[1];
        UciEngine& black = first_white ? engines[1] : engines[0];
        // Null says that the engine has no control of its own; the shared one travels in
        // settings.game. The pointers are passed by colour, so they are exchanged together with
        // the engines.
        const TimeControl* first_tc = settings.own_tc[0] ? &settings.engine_tc[0] : nullptr;
        const TimeControl* second_tc = settings.own_tc[1] ? &settings.engine_tc[1] : nullptr;
        const GameRecord game = play_game(white, black, fen, settings.game, first_white ? first_tc : second_tc,
                                          first_white ? second_tc : first_tc);
        for (int colour = 0; colour < 2; colour++) {
            if (!game.out_of_step[colour]) continue;
            // The record speaks of colours, the arrays of engines: colour 1 with the first engine
            // playing Black gives index 0. Clearing started makes ensure_engine launch a new
            // process before the next game.
            const int index = (colour == 0) == first_white ? 0 : 1;
            // An engine that ran out of time may still answer "stop"; one
            // whose pipe closed is started anew before its next game.
            if (!started[index] || game.termination != Termination::TIME_FORFEIT || !uci_recover(engines[index]))
                started[index] = false;
        }
        record_game(settings, state, game_number, total, first_white, game);
    }
    // Every way out of the loop is a break, so both engines are told to quit whatever ended the
    // work.
    uci_quit(engines[0]);
    uci_quit(engines[1]);
}

}  // namespace

bool parse_match_arguments(int argc, char** argv, MatchSettings& settings, std::string* error) {
    int engine_count = 0;
    bool openings_given = false;
    const long hardware = sysconf(_SC_NPROCESSORS_ONLN);
    // One core is left free for the runner and the system: 8 cores give 7 games at a time. A
    // single core, or a failed query, gives 1.
    settings.concurrency = hardware > 1 ? static_cast<int>(hardware) - 1 : 1;
    settings.openings_path =
        access("tool/data/openings.epd", R_OK) == 0 ? "tool/data/openings.epd" : KORVEL_DEFAULT_OPENINGS;
    for (int i = 0; i < argc; i++) {
        const std::string flag = argv[i];
        // Takes the next word and advances i, so it may be called only once per flag. False means
        // that the command line ended.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        std::string text;
        long long number = 0;
        if (flag == "-engine") {
            if (engine_count == 2) {
                *error = "two engines only";
                return false;
            }
            const int e = engine_count++;
            if (!parse_engine(key_values(argc, argv, i), settings.engines[e], settings.own_tc[e], settings.engine_tc[e],
                              error))
                return false;
        } else if (flag == "-tc") {
            if (!value(text) || !parse_time_control(text, settings.game.tc)) {
                *error = "-tc takes BASE+INCREMENT in seconds, movetime=MS, depth=N or nodes=N";
                return false;
            }
        } else if (flag == "-games" || flag == "-concurrency" || flag == "-seed" || flag == "-random-plies" ||
                   flag == "-margin" || flag == "-stall" || flag == "-report") {
            // The upper limit of 1000000000 fits an int, so the casts below cannot overflow. Zero
            // is accepted where it has a meaning, such as -seed 0 for openings in file order or
            // -report 0 for no interim reports.
            const long long min = flag == "-games" || flag == "-concurrency" || flag == "-stall" ? 1 : 0;
            if (!value(text) || !parse_int(text, min, 1000000000, number)) {
                *error = flag + " takes a whole number of at least " + std::to_string(min);
                return false;
            }
            if (flag == "-games") settings.games = static_cast<int>(number);
            if (flag == "-concurrency") settings.concurrency = static_cast<int>(number);
            if (flag == "-seed") settings.seed = static_cast<unsigned>(number);
            if (flag == "-random-plies") settings.random_plies = static_cast<int>(number);
            if (flag == "-margin") settings.game.margin_ms = number;
            if (flag == "-stall") settings.game.stall_ms = number;
            if (flag == "-report") settings.report_every = static_cast<int>(number);
        } else if (flag == "-openings" || flag == "-pgn" || flag == "-event") {
            if (!value(text)) {
                *error = flag + " takes a value";
                return false;
            }
            if (flag == "-openings") settings.openings_path = text;
            if (flag == "-openings") openings_given = true;
            if (flag == "-pgn") settings.pgn_path = text;
            if (flag == "-event") settings.event = text;
        } else if (flag == "-chess960" || flag == "-variant") {
            // Only -variant consumes a word; the first test keeps -chess960 from swallowing the
            // flag after it.
            if (flag == "-variant" && (!value(text) || (text != "fischerandom" && text != "chess960"))) {
                *error = "-variant takes fischerandom (or chess960)";
                return false;
            }
            settings.game.chess960 = true;
        } else if (flag == "-noswap") {
            settings.swap_colours = false;
        } else if (flag == "-sprt" || flag == "-resign" || flag == "-draw") {
            if (flag == "-sprt") settings.sprt = true;
            Adjudication& a = settings.game.adjudication;
            // The bare flag already switches the adjudication on with a usual count, and a
            // movecount= read below replaces it.
            if (flag == "-resign") a.resign_moves = 3;
            if (flag == "-draw") a.draw_moves = 8;
            for (const auto& [key, word] : key_values(argc, argv, i)) {
                double x = 0;
                // Each branch below can only narrow ok. A value that fails may already be stored,
                // but the error then abandons the whole parse. Counts and scores lose their
                // fraction, so movecount=3.9 means 3.
                bool ok = parse_double(word, x);
                SprtSettings& s = settings.sprt_settings;
                if (flag == "-sprt" && key == "elo0") {
                    s.elo0 = x;
                } else if (flag == "-sprt" && key == "elo1") {
                    s.elo1 = x;
                } else if (flag == "-sprt" && key == "alpha") {
                    ok = ok && x > 0 && x < 0.5;
                    s.alpha = x;
                } else if (flag == "-sprt" && key == "beta") {
                    ok = ok && x > 0 && x < 0.5;
                    s.beta = x;
                } else if (flag == "-resign" && key == "movecount") {
                    ok = ok && x >= 1;
                    a.resign_moves = static_cast<int>(x);
                } else if (flag == "-resign" && key == "score") {
                    ok = ok && x >= 1;
                    a.resign_score = static_cast<int>(x);
                } else if (flag == "-draw" && key == "movenumber") {
                    ok = ok && x >= 0;
                    a.draw_move_number = static_cast<int>(x);
                } else if (flag == "-draw" && key == "movecount") {
                    ok = ok && x >= 1;
                    a.draw_moves = static_cast<int>(x);
                } else if (flag == "-draw" && key == "score") {
                    ok = ok && x >= 0;
                    a.draw_score = static_cast<int>(x);
                } else {
                    ok = false;
                }
                if (!ok) {
                    *error = "bad setting " + key + "=" + word + " for " + flag;
                    return false;
                }
            }
            // Equal bounds are refused as well, since the test needs two different hypotheses to
            // choose between.
            if (settings.sprt && settings.sprt_settings.elo1 <= settings.sprt_settings.elo0) {
                *error = "-sprt needs elo1 above elo0";
                return false;
            }
        } else {
            *error = "unknown argument \"" + flag + "\"";
            return false;
        }
    }
    if (engine_count != 2) {
        *error = "give two engines (-engine cmd=...)";
        return false;
    }
    // Done after all flags are read, so that -chess960 may come before or after -engine and
    // -openings.
    if (settings.game.chess960) {
        // Both engines must list the option: one that cannot play Chess960 stops the match.
        for (EngineSpec& engine : settings.engines) engine.options.emplace_back("UCI_Chess960", "true");
        // Without a file, the 960 start positions by number.
        if (!openings_given) settings.openings_path.clear();
    }
    return true;
}

std::string match_report(const std::string& first, const std::string& second, const MatchCounts& c,
                         const MatchSettings& settings) {
    const int games = c.wins + c.draws + c.losses;
    std::string out;
    char line[512];
    // With no games played the score is shown as 50% and the draws as 0%, which avoids dividing by
    // zero.
    std::snprintf(line, sizeof line, "--- %s vs %s: %d games, +%d =%d -%d, score %.1f%%, draws %.1f%%\n", first.c_str(),
                  second.c_str(), games, c.wins, c.draws, c.losses,
                  games ? 100.0 * (c.wins + 0.5 * c.draws) / games : 50.0, games ? 100.0 * c.draws / games : 0.0);
    out += line;
    int pairs = 0;
    // Only with finished pairs is there a pentanomial estimate. The index is twice the points the
    // first engine took from the pair, so 1.5 points count in pairs[3].
    for (int n : c.pairs) pairs += n;
    if (pairs > 0) {
        out += "Elo (pentanomial, " + std::to_string(pairs) + " pairs): " + elo_line(elo_pentanomial(c)) + "\n";
        std::snprintf(line, sizeof line, "Pairs by points 0/0.5/1/1.5/2: %d %d %d %d %d\n", c.pairs[0], c.pairs[1],
                      c.pairs[2], c.pairs[3], c.pairs[4]);
        out += line;
    }
    out += "Elo (trinomial, " + std::to_string(games) + " games): " + elo_line(elo_trinomial(c)) + "\n";
    std::snprintf(line, sizeof line, "LOS: %.1f%%\n", 100 * likelihood_of_superiority(c));
    out += line;
    if (settings.sprt) {
        const SprtSettings& s = settings.sprt_settings;
        // The same choice of test as in record_game, so the report agrees with the verdict that
        // stopped the match.
        const SprtState state = settings.swap_colours ? sprt_pentanomial(c, s) : sprt_trinomial(c, s);
        std::snprintf(line, sizeof line, "SPRT elo0=%g elo1=%g alpha=%g beta=%g: LLR %.2f [%.2f, %.2f] %s\n", s.elo0,
                      s.elo1, s.alpha, s.beta, state.llr, state.lower, state.upper,
                      state.verdict > 0   ? "H1 accepted"
                      : state.verdict < 0 ? "H0 accepted"
                                          : "no decision yet");
        out += line;
    }
    return out;
}

int run_match(const MatchSettings& settings) {
    std::vector<std::string> openings;
    std::string error;
    // parse_match_arguments clears the path for Chess960 without a file, and the start positions
    // are then generated by number.
    if (settings.openings_path.empty()) {
        for (int n = 0; n < CHESS960_POSITIONS; n++) openings.push_back(chess960_start_fen(n));
    } else if (!load_openings(settings.openings_path, openings, &error, settings.game.chess960)) {
        std::fprintf(stderr, "match: %s\n", error.c_str());
        return 1;
    }
    std::vector<int> order(openings.size());
    for (std::size_t i = 0; i < order.size(); i++) order[i] = static_cast<int>(i);
    // Shuffled once, before the workers start, so the opening of a pair does not depend on which
    // thread plays it. Seed 0 keeps the order of the file.
    if (settings.seed != 0) std::shuffle(order.begin(), order.end(), std::mt19937(settings.seed));
    const int per_opening = settings.swap_colours ? 2 : 1;
    // Without -games every opening is used once, or once with each colour: 50 openings make 100
    // games.
    const int total = settings.games > 0 ? settings.games : per_opening * static_cast<int>(openings.size());

    MatchState state;
    // The engines' names come from a first start, which also proves that
    // both start with their options before any game is played.
    for (int e = 0; e < 2; e++) {
        UciEngine probe;
        if (!uci_start(probe, settings.engines[e])) {
            std::fprintf(stderr, "match: %s\n", probe.error.c_str());
            return 1;
        }
        // Written before any thread exists and never changed afterwards.
        state.names[e] = uci_display_name(probe);
        uci_quit(probe);
    }
    if (!settings.pgn_path.empty()) {
        // Mode "w" empties an existing file. Coming after the probes, it leaves an old PGN alone
        // when an engine does not start.
        state.pgn = std::fopen(settings.pgn_path.c_str(), "w");
        if (state.pgn == nullptr) {
            std::fprintf(stderr, "match: cannot write %s\n", settings.pgn_path.c_str());
            return 1;
        }
    }
    std::string control = time_control_text(engine_control(settings, 0));
    if (control != time_control_text(engine_control(settings, 1)))
        control += " against " + time_control_text(engine_control(settings, 1));
    std::printf("Match %s vs %s: %d games at %s, %zu openings from %s, %d at a time\n", state.names[0].c_str(),
                state.names[1].c_str(), total, control.c_str(), openings.size(),
                settings.openings_path.empty() ? "the Chess960 start positions" : settings.openings_path.c_str(),
                settings.concurrency);
    warn_if_overloaded("at the start");
    std::fflush(stdout);
    // Installed only now, so a Ctrl-C during the probes still ends the tool at once.
    signal(SIGINT, on_interrupt);
    std::vector<std::thread> threads;
    // More workers than games would only start threads with nothing to do.
    const int workers = std::min(settings.concurrency, total);
    for (int t = 0; t < workers; t++)
        threads.emplace_back(worker, std::cref(settings), std::cref(openings), std::cref(order), total,
                             std::ref(state));
    // After the joins no other thread touches the state, so the rest reads it without the lock.
    for (std::thread& t : threads) t.join();
    signal(SIGINT, SIG_DFL);
    if (state.pgn != nullptr) std::fclose(state.pgn);
    if (interrupted) std::printf("Interrupted: the games under way were finished and counted\n");
    warn_if_overloaded("at the end");

    std::printf("%s", match_report(state.names[0], state.names[1], state.tally.counts, settings).c_str());
    // Indexed by the value of Termination, so the order must follow that enum and a new reason
    // needs its text at the same place.
    const char* names[] = {
        "checkmate",         "stalemate",    "threefold repetition", "fifty-move rule",     "insufficient material",
        "time forfeit",      "illegal move", "engine fault",         "resign adjudication", "draw adjudication",
        "unplayable opening"};
    std::string ended;
    // The map is sorted by that value, which keeps the listing in the order of the table.
    for (const auto& [termination, count] : state.terminations)
        ended += std::string(ended.empty() ? " " : ", ") + names[static_cast<int>(termination)] + " " +
                 std::to_string(count);
    std::printf("Ended by:%s\n", ended.c_str());
    for (int e = 0; e < 2; e++)
        std::printf("%s: %d lost on time, %d illegal moves, %d crashes or closed pipes\n", state.names[e].c_str(),
                    state.forfeits[e], state.illegal[e], state.faults[e]);
    // Checked last, so that the games finished before an engine failed are still reported. An
    // interrupted match counts as a success.
    if (state.failed) {
        std::fprintf(stderr, "match: stopped: %s\n", state.failure.c_str());
        return 1;
    }
    return 0;
}

int tool_match(int argc, char** argv) {
    MatchSettings settings;
    std::string error;
    // Bad arguments return 2 with the usage text, while a match that could not run or was stopped
    // by a failure returns 1.
    if (!parse_match_arguments(argc, argv, settings, &error)) {
        std::fprintf(stderr, "match: %s\n%s", error.c_str(), USAGE);
        return 2;
    }
    return run_match(settings);
}
