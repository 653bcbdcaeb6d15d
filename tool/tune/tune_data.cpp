// korvel-tool tunedata: positions of PGN games labelled with the game result,
// for fitting the evaluation to results. One line per position:
//   <FEN> | <1.0, 0.5 or 0.0: the result from White's point of view>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "board/fen.h"
#include "board/move_text.h"
#include "shell/position.h"
#include "tool/commands.h"
#include "tool/match/pgn.h"
#include "tool/match/referee.h"
#include "tool/match/san.h"

namespace {

constexpr int DEFAULT_SKIP_PLIES = 8;

const char* label_of(const std::string& result) {
    if (result == "1-0") return "1.0";
    if (result == "0-1") return "0.0";
    if (result == "1/2-1/2") return "0.5";
    return nullptr;
}

// Games whose result says nothing about the positions: lost on time, by an
// illegal move or a crash, or unfinished.
bool result_is_earned(const PgnGame& game) {
    const std::string termination = pgn_tag(game, "Termination");
    return termination != "time forfeit" && termination != "rules infraction" && termination != "abandoned" &&
           termination != "unterminated";
}

struct Totals {
    long long games = 0, used = 0, positions = 0, bad = 0;
};

void convert(std::istream& in, int skip, Totals& totals) {
    PgnGame game;
    while (read_pgn_game(in, game)) {
        totals.games++;
        const char* label = label_of(game.result);
        if (label == nullptr || !result_is_earned(game)) continue;
        const std::string fen = pgn_tag(game, "FEN");
        Referee referee;
        if (!referee_start(referee, fen.empty() ? START_FEN : fen)) {
            totals.bad++;
            continue;
        }
        totals.used++;
        for (std::size_t ply = 0; ply < game.moves.size(); ply++) {
            if (static_cast<int>(ply) >= skip && !side_in_check(referee.board)) {
                std::printf("%s | %s\n", board_to_fen(referee.board, referee.fullmove).c_str(), label);
                totals.positions++;
            }
            const int move = move_from_san(referee.board, game.moves[ply]);
            char text[8];
            if (move == 0 || !move_to_text(move, text, sizeof text) || !referee_play(referee, text, nullptr)) {
                totals.bad++;  // the rest of a game with an unreadable move is dropped
                break;
            }
        }
    }
}

}  // namespace

int tool_tunedata(int argc, char** argv) {
    int skip = DEFAULT_SKIP_PLIES;
    int files = 0;
    Totals totals;
    for (int i = 0; i < argc; i++) {
        if (std::strcmp(argv[i], "-skip") == 0 && i + 1 < argc) {
            skip = std::atoi(argv[++i]);
            continue;
        }
        std::ifstream in(argv[i]);
        if (!in) {
            std::fprintf(stderr, "tunedata: cannot read %s\n", argv[i]);
            return 1;
        }
        convert(in, skip, totals);
        files++;
    }
    if (files == 0) {
        std::fprintf(stderr, "usage: korvel-tool tunedata [-skip PLIES] FILE.pgn...\n");
        return 2;
    }
    std::fprintf(stderr, "tunedata: %lld games read, %lld used, %lld positions written, %lld unreadable\n",
                 totals.games, totals.used, totals.positions, totals.bad);
    return 0;
}
