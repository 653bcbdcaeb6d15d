// korvel-tool selfplay: games of the engine against itself at a fixed depth
// from randomised openings, written as tuning data: one "<FEN> | <result>"
// line per quiet position of each finished game (the side to move not in
// check, the move chosen neither a capture nor a promotion), the result from
// White's point of view.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "attack/attack_tables.h"
#include "base/score.h"
#include "board/board.h"
#include "board/draw.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "movegen/legal_move.h"
#include "movegen/move_list.h"
#include "search/driver.h"
#include "search/records.h"
#include "search/tt.h"
#include "shell/options.h"
#include "tool/commands.h"

namespace {

constexpr int MAX_GAME_PLIES = 400;         // a draw when reached
constexpr int OPENING_BALANCE_LIMIT = 150;  // a randomised opening further from equal is played again
constexpr int RESIGN_VALUE = 1200;          // both sides agree for RESIGN_PLIES plies: the game is decided
constexpr int RESIGN_PLIES = 6;

// Large records, kept off the stack.
Board game;
Search search;
HashTable table;

struct Random {
    std::uint64_t state;
    std::uint32_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(state >> 33);
    }
};

bool in_check(const Board& board) { return square_is_attacked(board, board.side ^ 3, king_square(board, board.side)); }

int search_move(const Board& board, int depth, int& value) {
    SearchLimits limits;
    limits.depth_limited = true;
    limits.depth_limit = depth;
    SearchHooks silent;
    run_search(search, board, limits, SearchSettings{}, silent);
    value = search.best.value;
    return search.best.move;
}

// Plays random legal moves from the start position until a playable,
// roughly balanced position is reached.
void random_opening(Random& random, int plies, int depth, int& ply) {
    for (;;) {
        board_from_fen(game, START_FEN);
        ply = 0;
        bool over = false;
        for (; ply < plies && !over; ply++) {
            MoveList list;
            gen_legal_moves(game, list);
            if (list.count == 0) {
                over = true;
                break;
            }
            UndoRecord undo;
            make_move(game, undo, list.moves[random.next() % list.count]);
        }
        if (over) continue;
        MoveList list;
        gen_legal_moves(game, list);
        if (list.count == 0) continue;
        int value = 0;
        hash_clear(table);
        search_move(game, depth, value);
        if (value > -OPENING_BALANCE_LIMIT && value < OPENING_BALANCE_LIMIT) return;
    }
}

// One game; its quiet positions go to fens, and the result (from White's
// point of view: 1, 0.5, 0) is returned.
double play_game(Random& random, int depth, int random_plies, std::vector<std::string>& fens) {
    int ply = 0;
    random_opening(random, random_plies, depth, ply);
    hash_clear(table);
    int decided_plies = 0, decided_for = 0;
    for (;; ply++) {
        MoveList list;
        gen_legal_moves(game, list);
        const bool check = in_check(game);
        if (list.count == 0) return check ? (game.side == WHITE ? 0.0 : 1.0) : 0.5;
        if (is_draw(game) || ply >= MAX_GAME_PLIES) return 0.5;
        int value = 0;
        const int move = search_move(game, depth, value);
        // Both sides see the same side winning by a wide margin: decided.
        const int white_value = game.side == WHITE ? value : -value;
        const int leader = white_value >= RESIGN_VALUE ? WHITE : (white_value <= -RESIGN_VALUE ? BLACK : 0);
        decided_plies = leader != 0 && leader == decided_for ? decided_plies + 1 : (leader != 0 ? 1 : 0);
        decided_for = leader;
        if (decided_plies >= RESIGN_PLIES) return leader == WHITE ? 1.0 : 0.0;
        const bool quiet =
            game.squares[move_to_square(move)] == EMPTY && !move_is_promotion(move) && !move_is_en_passant(move);
        if (!check && quiet && !is_mate_score(value)) fens.push_back(board_to_fen(game, 1 + ply / 2));
        UndoRecord undo;
        make_move(game, undo, move);
    }
}

}  // namespace

int tool_selfplay(int argc, char** argv) {
    const char* usage = "usage: korvel-tool selfplay <games> [--depth N] [--random-plies N] [--seed N]\n";
    if (argc < 1) {
        std::fputs(usage, stderr);
        return 2;
    }
    const int games = std::atoi(argv[0]);
    int depth = 6, random_plies = 8;
    unsigned long long seed = 1;
    for (int i = 1; i < argc; i++) {
        const bool has_value = i + 1 < argc;
        if (std::strcmp(argv[i], "--depth") == 0 && has_value)
            depth = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--random-plies") == 0 && has_value)
            random_plies = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--seed") == 0 && has_value)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    if (games < 1 || depth < 1 || depth > MAX_ITERATION_DEPTH || random_plies < 0 || random_plies > 40) {
        std::fputs(usage, stderr);
        return 2;
    }
    OptionStore defaults;
    options_init(defaults);
    hash_alloc(table, option_spin(defaults, OptionId::HASH));
    search.tt = &table;
    Random random{seed * 0x9E3779B97F4A7C15ULL + 1};
    int wins = 0, draws = 0, losses = 0;
    long long positions = 0;
    for (int g = 0; g < games; g++) {
        std::vector<std::string> fens;
        const double result = play_game(random, depth, random_plies, fens);
        const char* label = result == 1.0 ? "1.0" : (result == 0.0 ? "0.0" : "0.5");
        for (const std::string& fen : fens) std::printf("%s | %s\n", fen.c_str(), label);
        std::fflush(stdout);
        positions += static_cast<long long>(fens.size());
        (result == 1.0 ? wins : (result == 0.0 ? losses : draws))++;
        if ((g + 1) % 10 == 0 || g + 1 == games)
            std::fprintf(stderr, "selfplay: %d games (+%d =%d -%d for White), %lld positions\n", g + 1, wins, draws,
                         losses, positions);
    }
    return 0;
}
