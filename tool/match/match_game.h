// One game between two UCI engines under a time control, refereed move by
// move, with optional adjudication.
#pragma once

#include <string>
#include <vector>

#include "tool/match/uci_engine.h"

struct TimeControl {
    enum Kind { CLOCK, MOVETIME, DEPTH, NODES } kind = CLOCK;
    long long base_ms = 10000, increment_ms = 100;  // CLOCK
    long long movetime_ms = 0;                      // MOVETIME
    int depth = 0;                                  // DEPTH
    long long nodes = 0;                            // NODES
};

// Reads "10+0.1" (seconds), "movetime=50" (ms), "depth=4", "nodes=20000".
bool parse_time_control(const std::string& text, TimeControl& tc);
// The control as PGN's TimeControl tag has it ("10+0.1"; "-" for the others).
std::string time_control_tag(const TimeControl& tc);
std::string time_control_text(const TimeControl& tc);

struct Adjudication {
    // Resign: both engines' scores agree that one side is at least
    // resign_score centipawns down, for resign_moves moves of each side in a row.
    int resign_moves = 0;  // 0: off
    int resign_score = 600;
    // Draw: from move draw_move_number on, both engines' scores within
    // draw_score of zero for draw_moves moves of each side.
    int draw_moves = 0;  // 0: off
    int draw_move_number = 40;
    int draw_score = 10;
};

enum class GameResult { WHITE_WINS, BLACK_WINS, DRAW };

// Follows the adjudication rules over the plies of a game.
struct Adjudicator {
    const Adjudication& rules;
    // Plies in a row whose mover's score (from White's view) was beyond the
    // resign score on the side resign_sign, or inside the draw band.
    int resign_streak = 0, resign_sign = 0, draw_streak = 0;

    // After each move, with the mover's (0 white, 1 black) last report and the
    // move number then reached: true with the result once a rule applies.
    bool after_move(int mover, const SearchReport& report, int fullmove, GameResult& result, std::string& reason);
};

struct GameSettings {
    TimeControl tc;
    long long margin_ms = 50;    // think time past the clock forgiven as process and pipe latency
    long long stall_ms = 60000;  // the longest wait for a move under depth or node controls
    Adjudication adjudication;
    bool chess960 = false;  // start positions and castling of Chess960
};

enum class Termination {
    CHECKMATE,
    STALEMATE,
    REPETITION,
    FIFTY_MOVES,
    INSUFFICIENT_MATERIAL,
    TIME_FORFEIT,
    ILLEGAL_MOVE,
    ENGINE_FAULT,  // the engine's pipe closed (crash, exit) mid-game
    RESIGN_ADJUDICATION,
    DRAW_ADJUDICATION,
    NO_START,  // the start position is no playable position
};

struct PlayedMove {
    std::string san;
    std::string uci;
    SearchReport report;
    long long elapsed_ms = 0;
};

struct GameRecord {
    std::string white, black;  // names
    std::string start_fen;
    bool chess960 = false;
    int start_fullmove = 1;
    std::vector<PlayedMove> moves;
    GameResult result = GameResult::DRAW;
    Termination termination = Termination::NO_START;
    std::string reason;  // in words, for the PGN and the log
    // Which engine (0 white, 1 black) is out of step afterwards: it ran out
    // of time (still thinking) or its pipe closed.
    bool out_of_step[2] = {false, false};
};

// The go command for the side to move (0 white, 1 black) under its own
// control, tcs by colour; clock_ms holds both clocks.
std::string go_command(const TimeControl* tcs[2], int mover, const long long clock_ms[2]);

// The whole game; both engines must be started and have had "ucinewgame".
// Each side plays under its own control when one is given, else under the
// settings' control.
GameRecord play_game(UciEngine& white, UciEngine& black, const std::string& fen, const GameSettings& settings,
                     const TimeControl* white_tc = nullptr, const TimeControl* black_tc = nullptr);

// The PGN tag value for a result, and for a termination.
const char* result_text(GameResult result);
const char* termination_tag(Termination termination);
