// Playing one refereed game.
#include "tool/match/match_game.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "tool/match/referee.h"

namespace {

// Runs one game between two engines and records its moves, result and reason. Each turn asks the
// referee whether the game is over, builds a go command from the mover's time control, waits for
// the reply under a time limit, plays it on the referee's board, charges the clock and lets the
// adjudicator judge the score. The referee's position and the two clocks carry the state from turn
// to turn. The remaining functions read time controls from text and write controls and outcomes
// back as text.
constexpr int MATE_AS_CENTIPAWNS = 100000;

// Succeeds only when the whole text is one finite, non-negative number, so "10s", "inf" and "-1"
// fail. The value may be overwritten even on failure: "10s" leaves 10 in it.
bool parse_number(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return *end == '\0' && std::isfinite(value) && value >= 0;
}

// The report as centipawns from White's point of view; false without a score.
bool white_score(const SearchReport& report, bool white_moved, int& score) {
    if (!report.has_score) return false;
    int value = report.value;
    // Mate distance is dropped: mate in 3 and mate in 30 both become 100000, and a mate value of
    // zero or below counts as the mover being mated. If Black reports mate in 3, the final score
    // is -100000.
    if (report.mate) value = report.value > 0 ? MATE_AS_CENTIPAWNS : -MATE_AS_CENTIPAWNS;
    score = white_moved ? value : -value;
    return true;
}

// Overwrites the whole outcome, so the latest call wins; play_game relies on this when a rule
// ending replaces an adjudication.
void finish(GameRecord& game, GameResult result, Termination termination, std::string reason) {
    game.result = result;
    game.termination = termination;
    game.reason = std::move(reason);
}

}  // namespace

std::string go_command(const TimeControl* tcs[2], int mover, const long long clock_ms[2]) {
    const TimeControl& tc = *tcs[mover];
    switch (tc.kind) {
        case TimeControl::CLOCK: {
            // An opponent without a clock is shown the mover's own figures.
            const int w = tcs[0]->kind == TimeControl::CLOCK ? 0 : mover;
            // With White on a 5000 ms clock and Black on fixed depth, White's turn gives b = 0, so
            // btime is also 5000 and both increments are White's. The mover has a clock in this
            // case, so the fallback index is valid.
            const int b = tcs[1]->kind == TimeControl::CLOCK ? 1 : mover;
            return "go wtime " + std::to_string(clock_ms[w]) + " btime " + std::to_string(clock_ms[b]) + " winc " +
                   std::to_string(tcs[w]->increment_ms) + " binc " + std::to_string(tcs[b]->increment_ms);
        }
        case TimeControl::MOVETIME:
            return "go movetime " + std::to_string(tc.movetime_ms);
        case TimeControl::DEPTH:
            return "go depth " + std::to_string(tc.depth);
        case TimeControl::NODES:
            return "go nodes " + std::to_string(tc.nodes);
    }
    return "go";
}

// Writes result and reason only when it returns true. Must be called once per ply, because the
// streaks count calls.
bool Adjudicator::after_move(int mover, const SearchReport& report, int fullmove, GameResult& result,
                             std::string& reason) {
    // Consecutive plies alternate between the engines, so a streak of 2n
    // plies holds n reports of each.
    int score = 0;
    // A ply without a score breaks both streaks, so evidence from before the gap never counts.
    if (!white_score(report, mover == 0, score)) {
        resign_streak = draw_streak = 0;
        return false;
    }
    if (rules.resign_moves > 0) {
        const int sign = score <= -rules.resign_score ? -1 : score >= rules.resign_score ? 1 : 0;
        // Scores are from White's side, so the streak grows only while both engines agree on who
        // is losing. A change of sign starts again at 1, and a score inside the threshold resets
        // to 0. With resign_moves 3 and resign_score 600, six plies in a row at -600 or lower make
        // White resign.
        resign_streak = sign == 0 ? 0 : sign == resign_sign ? resign_streak + 1 : 1;
        resign_sign = sign;
        if (resign_streak >= 2 * rules.resign_moves) {
            result = sign > 0 ? GameResult::WHITE_WINS : GameResult::BLACK_WINS;
            reason = sign > 0 ? "Black resigns (adjudication)" : "White resigns (adjudication)";
            return true;
        }
    }
    if (rules.draw_moves > 0) {
        // Plies before draw_move_number reset the streak, so the count can only begin there. With
        // draw_moves 8, sixteen quiet plies in a row are needed.
        const bool quiet = fullmove >= rules.draw_move_number && std::abs(score) <= rules.draw_score;
        draw_streak = quiet ? draw_streak + 1 : 0;
        if (draw_streak >= 2 * rules.draw_moves) {
            result = GameResult::DRAW;
            reason = "Draw by adjudication";
            return true;
        }
    }
    return false;
}

// Accepts "key=value" or "base+increment" in seconds: "10+0.1" gives 10000 ms and 100 ms, and "10"
// alone means no increment. A plus sign with nothing after it fails. The control is changed only
// on success, and fields of other kinds keep their old values.
bool parse_time_control(const std::string& text, TimeControl& tc) {
    const std::size_t eq = text.find('=');
    double value = 0;
    if (eq != std::string::npos) {
        const std::string key = text.substr(0, eq);
        if (!parse_number(text.substr(eq + 1), value) || value < 1) return false;
        if (key == "movetime") {
            tc.kind = TimeControl::MOVETIME;
            tc.movetime_ms = static_cast<long long>(value);
        } else if (key == "depth") {
            tc.kind = TimeControl::DEPTH;
            tc.depth = static_cast<int>(value);
        } else if (key == "nodes") {
            tc.kind = TimeControl::NODES;
            tc.nodes = static_cast<long long>(value);
        } else {
            return false;
        }
        return true;
    }
    const std::size_t plus = text.find('+');
    double base = 0, increment = 0;
    if (!parse_number(text.substr(0, plus), base)) return false;
    if (plus != std::string::npos && !parse_number(text.substr(plus + 1), increment)) return false;
    // Rejects a base under one millisecond, so a parsed clock never starts at zero.
    if (base * 1000 < 1) return false;
    tc.kind = TimeControl::CLOCK;
    tc.base_ms = std::llround(base * 1000);
    tc.increment_ms = std::llround(increment * 1000);
    return true;
}

std::string time_control_text(const TimeControl& tc) {
    std::ostringstream out;
    switch (tc.kind) {
        case TimeControl::CLOCK:
            out << tc.base_ms / 1000.0 << '+' << tc.increment_ms / 1000.0;
            break;
        case TimeControl::MOVETIME:
            out << "movetime=" << tc.movetime_ms;
            break;
        case TimeControl::DEPTH:
            out << "depth=" << tc.depth;
            break;
        case TimeControl::NODES:
            out << "nodes=" << tc.nodes;
            break;
    }
    return out.str();
}

std::string time_control_tag(const TimeControl& tc) {
    // Movetime, depth and nodes all become "-", so only clock controls keep their figures here.
    return tc.kind == TimeControl::CLOCK ? time_control_text(tc) : "-";
}

const char* result_text(GameResult result) {
    switch (result) {
        case GameResult::WHITE_WINS:
            return "1-0";
        case GameResult::BLACK_WINS:
            return "0-1";
        case GameResult::DRAW:
            return "1/2-1/2";
    }
    return "*";
}

const char* termination_tag(Termination termination) {
    switch (termination) {
        case Termination::TIME_FORFEIT:
            return "time forfeit";
        case Termination::ILLEGAL_MOVE:
            return "rules infraction";
        case Termination::ENGINE_FAULT:
        case Termination::NO_START:
            return "abandoned";
        case Termination::RESIGN_ADJUDICATION:
        case Termination::DRAW_ADJUDICATION:
            return "adjudication";
        // Endings by the rules of chess, such as checkmate, stalemate and repetition, all land
        // here.
        default:
            return "normal";
    }
}

GameRecord play_game(UciEngine& white, UciEngine& black, const std::string& fen, const GameSettings& settings,
                     const TimeControl* white_tc, const TimeControl* black_tc) {
    GameRecord game;
    game.white = uci_display_name(white);
    game.black = uci_display_name(black);
    game.start_fen = fen;
    game.chess960 = settings.chess960;
    Referee referee;
    if (!referee_start(referee, fen, settings.chess960)) {
        // The record still says DRAW, so only the termination tells this from a drawn game that
        // was played.
        finish(game, GameResult::DRAW, Termination::NO_START, "Not a playable start position");
        return game;
    }
    game.start_fullmove = referee.fullmove;
    UciEngine* engines[2] = {&white, &black};
    const char* colour_names[2] = {"White", "Black"};
    const TimeControl* tcs[2] = {white_tc != nullptr ? white_tc : &settings.tc,
                                 black_tc != nullptr ? black_tc : &settings.tc};
    // A side without a clock gets an entry too, but go_command never sends it.
    long long clock_ms[2] = {tcs[0]->base_ms, tcs[1]->base_ms};
    Adjudicator adjudicator{settings.adjudication};

    for (;;) {
        // Checked before any engine is asked, so a start position that is already over ends with
        // no moves. In checkmate, the side to move is the loser.
        switch (referee_end(referee)) {
            case GameEnd::CHECKMATE:
                if (referee.board.side == WHITE) {
                    finish(game, GameResult::BLACK_WINS, Termination::CHECKMATE, "Black mates");
                } else {
                    finish(game, GameResult::WHITE_WINS, Termination::CHECKMATE, "White mates");
                }
                return game;
            case GameEnd::STALEMATE:
                finish(game, GameResult::DRAW, Termination::STALEMATE, "Draw by stalemate");
                return game;
            case GameEnd::REPETITION:
                finish(game, GameResult::DRAW, Termination::REPETITION, "Draw by threefold repetition");
                return game;
            case GameEnd::FIFTY_MOVES:
                finish(game, GameResult::DRAW, Termination::FIFTY_MOVES, "Draw by the fifty-move rule");
                return game;
            case GameEnd::INSUFFICIENT_MATERIAL:
                finish(game, GameResult::DRAW, Termination::INSUFFICIENT_MATERIAL, "Draw by insufficient material");
                return game;
            case GameEnd::NONE:
                break;
        }

        const int mover = referee.board.side == WHITE ? 0 : 1;
        const GameResult loss = mover == 0 ? GameResult::BLACK_WINS : GameResult::WHITE_WINS;
        const std::string who = colour_names[mover];
        const TimeControl& tc = *tcs[mover];
        // Depth and node searches have no clock, so stall_ms alone bounds the wait. A clock with
        // 5000 ms left and a margin of 50 waits up to 5050.
        long long limit_ms = settings.stall_ms;
        if (tc.kind == TimeControl::CLOCK) limit_ms = clock_ms[mover] + settings.margin_ms;
        if (tc.kind == TimeControl::MOVETIME) limit_ms = tc.movetime_ms + settings.margin_ms;

        const GoResult go =
            uci_go(*engines[mover], referee.position_command, go_command(tcs, mover, clock_ms), limit_ms);
        // A move that arrives after the limit loses just like no move at all, but only TIMEOUT
        // marks the engine out of step, since a late BESTMOVE has already answered its search.
        if (go.status == GoStatus::TIMEOUT || (go.status == GoStatus::BESTMOVE && go.elapsed_ms > limit_ms)) {
            game.out_of_step[mover] = go.status == GoStatus::TIMEOUT;
            const bool clocked = tc.kind == TimeControl::CLOCK || tc.kind == TimeControl::MOVETIME;
            std::string reason = who + (clocked ? " loses on time" : " loses: no move within the wait limit");
            // XOR with 3 swaps 1 and 2, so this looks at the opponent's pieces. The termination
            // stays TIME_FORFEIT even when the result is a draw.
            if (!has_more_than_king(referee.board, referee.board.side ^ 3)) {
                // Nothing could ever mate the flag-faller.
                finish(game, GameResult::DRAW, Termination::TIME_FORFEIT,
                       who + " runs out of time against a bare king: draw");
            } else {
                finish(game, loss, Termination::TIME_FORFEIT, reason);
            }
            return game;
        }
        if (go.status == GoStatus::CLOSED) {
            game.out_of_step[mover] = true;
            finish(game, loss, Termination::ENGINE_FAULT, who + "'s engine stopped (crash or closed pipe)");
            return game;
        }
        PlayedMove played;
        played.uci = go.bestmove;
        played.report = go.report;
        played.elapsed_ms = go.elapsed_ms;
        // A refused move is not added to the move list; it appears only in the reason.
        if (!referee_play(referee, go.bestmove, &played.san)) {
            finish(game, loss, Termination::ILLEGAL_MOVE, who + " makes an illegal move: " + go.bestmove);
            return game;
        }
        game.moves.push_back(played);
        // The increment is added after the floor at zero: 300 ms left, 320 used and an increment
        // of 100 leave 100, not 80.
        if (tc.kind == TimeControl::CLOCK) {
            // Overshoot within the margin is latency: the clock stops at zero.
            clock_ms[mover] = std::max(clock_ms[mover] - go.elapsed_ms, 0LL) + tc.increment_ms;
        }
        GameResult adjudged;
        std::string reason;
        // Runs after the move is on the board. If the rules also end the game there, the loop goes
        // round once more and the switch at its top replaces this outcome before any engine is
        // asked again.
        if (adjudicator.after_move(mover, go.report, referee.fullmove, adjudged, reason)) {
            finish(game, adjudged,
                   adjudged == GameResult::DRAW ? Termination::DRAW_ADJUDICATION : Termination::RESIGN_ADJUDICATION,
                   reason);
            // A game that the rules end here anyway is recorded with the rule.
            if (referee_end(referee) == GameEnd::NONE) return game;
        }
    }
}
