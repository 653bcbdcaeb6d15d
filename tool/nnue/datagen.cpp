// korvel-tool datagen: self-play of Modern mode at a fixed node budget from
// randomised openings, written as the network's training data: one
// TrainingPosition (32 bytes) per kept position, with the score of the search
// that played from it and the game's result.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "attack/attack_tables.h"
#include "base/score.h"
#include "board/board.h"
#include "board/draw.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "eval/nnue/network.h"
#include "movegen/legal_move.h"
#include "movegen/move_list.h"
#include "search/driver.h"
#include "search/records.h"
#include "search/tt.h"
#include "shell/options.h"
#include "tool/commands.h"
#include "tool/nnue/board_record.h"

namespace {

constexpr int MAX_GAME_PLIES = 400;         // a draw when reached
constexpr int OPENING_BALANCE_LIMIT = 200;  // a randomised opening further from equal is drawn again
constexpr int SCORE_BOUND = 3000;           // positions scored beyond this teach nothing the result does not
constexpr int RESIGN_VALUE = 1500;          // decided once the mover's score stays beyond this ...
constexpr int RESIGN_PLIES = 8;             // ... for this many plies in a row
constexpr int DRAW_FROM_PLY = 80;           // a drawn game from here on once the score stays near zero ...
constexpr int DRAW_VALUE = 8;
constexpr int DRAW_PLIES = 16;  // ... for this many plies

struct Random {
    std::uint64_t state;
    std::uint32_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(state >> 33);
    }
};

struct Generator {
    Board game;
    Search search;
    HashTable table;
    SearchSettings settings;
    network::Network file_network;  // from --network; unused otherwise
    std::int64_t nodes = 5000;
    std::unordered_set<std::uint64_t> seen;  // position keys already written in this run
};

bool in_check(const Board& board) { return square_is_attacked(board, board.side ^ 3, king_square(board, board.side)); }

int search_move(Generator& g, int& value) {
    SearchLimits limits;
    limits.nodes_limited = true;
    limits.node_limit = g.nodes;
    limits.depth_limited = true;
    limits.depth_limit = MAX_ITERATION_DEPTH;
    SearchHooks silent;
    run_search(g.search, g.game, limits, g.settings, silent);
    value = g.search.best.value;
    return g.search.best.move;
}

// Random legal moves from the start position until a playable, roughly
// balanced position is reached; an odd count half the time, so that both
// sides start.
int random_opening(Generator& g, Random& random, int plies) {
    for (;;) {
        board_from_fen(g.game, START_FEN);
        const int count = plies + static_cast<int>(random.next() % 2);
        int ply = 0;
        for (; ply < count; ply++) {
            MoveList list;
            gen_legal_moves(g.game, list);
            if (list.count == 0) break;
            UndoRecord undo;
            make_move(g.game, undo, list.moves[random.next() % list.count]);
        }
        if (ply < count) continue;
        MoveList list;
        gen_legal_moves(g.game, list);
        if (list.count == 0) continue;
        hash_clear(g.table);
        int value = 0;
        search_move(g, value);
        if (value > -OPENING_BALANCE_LIMIT && value < OPENING_BALANCE_LIMIT) return ply;
    }
}

// One game; its kept positions are appended to out with the result filled in.
// Returns the result from White's point of view: 2 win, 1 draw, 0 loss.
int play_game(Generator& g, Random& random, int random_plies, std::vector<TrainingPosition>& out) {
    int ply = random_opening(g, random, random_plies);
    hash_clear(g.table);
    const std::size_t first = out.size();
    int decided_plies = 0, decided_for = 0, quiet_plies = 0;
    int result = 1;
    for (;; ply++) {
        MoveList list;
        gen_legal_moves(g.game, list);
        const bool check = in_check(g.game);
        if (list.count == 0) {
            result = check ? (g.game.side == WHITE ? 0 : 2) : 1;
            break;
        }
        if (is_draw(g.game) || ply >= MAX_GAME_PLIES) break;
        int value = 0;
        const int move = search_move(g, value);
        const int white_value = g.game.side == WHITE ? value : -value;
        const int leader = white_value >= RESIGN_VALUE ? WHITE : (white_value <= -RESIGN_VALUE ? BLACK : 0);
        decided_plies = leader != 0 && leader == decided_for ? decided_plies + 1 : (leader != 0 ? 1 : 0);
        decided_for = leader;
        if (decided_plies >= RESIGN_PLIES) {
            result = leader == WHITE ? 2 : 0;
            break;
        }
        quiet_plies = (ply >= DRAW_FROM_PLY && value >= -DRAW_VALUE && value <= DRAW_VALUE) ? quiet_plies + 1 : 0;
        if (quiet_plies >= DRAW_PLIES) break;
        const bool quiet_move =
            g.game.squares[move_to_square(move)] == EMPTY && !move_is_promotion(move) && !move_is_en_passant(move);
        if (!check && quiet_move && !is_mate_score(value) && value > -SCORE_BOUND && value < SCORE_BOUND &&
            g.seen.insert(g.game.key).second)
            out.push_back(training_position_from_board(g.game, value, 1, ply));
        UndoRecord undo;
        make_move(g.game, undo, move);
    }
    for (std::size_t i = first; i < out.size(); i++) out[i].result = static_cast<std::uint8_t>(result);
    return result;
}

}  // namespace

int tool_datagen(int argc, char** argv) {
    const char* usage =
        "usage: korvel-tool datagen <games> --output FILE [--nodes N] [--random-plies N] [--seed N] [--hash MB]\n"
        "       [--network FILE] [--option NAME=VALUE]...\n";
    if (argc < 1) {
        std::fputs(usage, stderr);
        return 2;
    }
    const int games = std::atoi(argv[0]);
    int random_plies = 8, hash_mb = 16;
    long long nodes = 5000;
    unsigned long long seed = 1;
    const char* output = nullptr;
    const char* network_file = nullptr;
    std::vector<std::string> settings;  // "setoption" lines, applied in order over Modern's defaults
    for (int i = 1; i < argc; i++) {
        const bool has_value = i + 1 < argc;
        if (std::strcmp(argv[i], "--nodes") == 0 && has_value)
            nodes = std::atoll(argv[++i]);
        else if (std::strcmp(argv[i], "--random-plies") == 0 && has_value)
            random_plies = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--seed") == 0 && has_value)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--hash") == 0 && has_value)
            hash_mb = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--output") == 0 && has_value)
            output = argv[++i];
        else if (std::strcmp(argv[i], "--network") == 0 && has_value)
            network_file = argv[++i];
        else if (std::strcmp(argv[i], "--option") == 0 && has_value && std::strchr(argv[i + 1], '=') != nullptr) {
            const std::string setting = argv[++i];
            const std::size_t eq = setting.find('=');
            settings.push_back("setoption name " + setting.substr(0, eq) + " value " + setting.substr(eq + 1));
        } else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    if (games < 1 || nodes < 1 || random_plies < 0 || random_plies > 40 || hash_mb < 1 || output == nullptr) {
        std::fputs(usage, stderr);
        return 2;
    }
    auto g = std::make_unique<Generator>();
    if (network_file != nullptr) {
        const std::string reason = network::network_from_file(g->file_network, network_file);
        if (!reason.empty()) {
            std::fprintf(stderr, "datagen: network %s refused: %s\n", network_file, reason.c_str());
            return 1;
        }
    }
    std::FILE* file = std::fopen(output, "ab");
    if (file == nullptr) {
        std::fprintf(stderr, "datagen: cannot open %s\n", output);
        return 1;
    }
    // Modern's defaults, then the --option lines as "setoption" takes them.
    OptionStore options;
    options_init(options);
    char line[] = "setoption name Playing Mode value Modern";
    setoption_command(options, line);
    for (std::string& setting : settings) setoption_command(options, setting.data());
    g->settings = search_settings(options);
    if (network_file != nullptr) g->settings.network = &g->file_network;
    g->nodes = nodes;
    hash_alloc(g->table, hash_mb);
    g->search.tt = &g->table;
    Random random{seed * 0x9E3779B97F4A7C15ULL + 1};
    int score[3] = {0, 0, 0};
    long long positions = 0;
    std::vector<TrainingPosition> out;
    for (int n = 0; n < games; n++) {
        out.clear();
        score[play_game(*g, random, random_plies, out)]++;
        std::fwrite(out.data(), sizeof(TrainingPosition), out.size(), file);
        std::fflush(file);
        positions += static_cast<long long>(out.size());
        if ((n + 1) % 20 == 0 || n + 1 == games)
            std::fprintf(stderr, "datagen: %d games (+%d =%d -%d for White), %lld positions\n", n + 1, score[2],
                         score[1], score[0], positions);
    }
    std::fclose(file);
    return 0;
}
