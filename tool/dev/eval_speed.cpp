// korvel-tool eval-speed [rounds] [walk|classic|modern|updates|network]
// [--network FILE]: the cost of one evaluation, classic, modern and by the
// network (the built-in one or the file's), over the positions two plies from
// each bench position, and of one update of the network's accumulators on the
// search's stack (a king move that changes its bucket refreshes its view). The walk itself (making and unmaking the
// moves) is timed alone and taken off; the network's evaluation is timed with the updates that lead to it, and their
// time taken off in turn.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "board/board.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "eval/evaluate.h"
#include "eval/modern.h"
#include "eval/nnue/accumulator.h"
#include "eval/nnue/network.h"
#include "movegen/legal_move.h"
#include "movegen/legality.h"
#include "movegen/move_list.h"
#include "search/bench_positions.h"
#include "tool/commands.h"

namespace {

// Measures costs by walking the same two-ply tree with different work at its leaves and
// subtracting one walk's time from another's. tool_eval_speed chooses the network and the walks,
// timed repeats a walk for the given rounds, and walk does the work and returns a checksum. The
// walks share this board, so each move made must be unmade before the next one, and they share the
// accumulator stack, where a ply is pushed before it is read. The subtractions are valid only
// between runs of equally many rounds.
Board speed_board;

// The work done in a walk. NETWORK does everything UPDATES does and evaluates as well, so the
// difference between the two is the evaluation alone.
enum class Which { NONE, CLASSIC, MODERN, UPDATES, NETWORK };

struct SpeedWalk {
    // Not owned: the built-in network, or one that tool_eval_speed keeps alive for as long as the
    // walks run.
    const network::Network* net;
    network::AccumulatorStack stack;  // the root and the two plies below it
};

// Visits every position two plies deep and evaluates it; returns a checksum
// so that the evaluations cannot be optimised away.
long long walk(Which which, SpeedWalk& w, ModernEvalCache& cache, long long& count, long long& updates) {
    // Static, so the warm-up run and all later rounds use one cache, just as the modern walks
    // share the cache passed in.
    static EvalCache classic_cache;
    const network::Network& net = *w.net;
    const bool nnue = which == Which::UPDATES || which == Which::NETWORK;
    long long sum = 0;
    for (const char* fen : BENCH_POSITIONS) {
        board_from_fen(speed_board, fen);
        // Each bench position needs its own root at ply 0, or the plies above it would build on
        // the position before.
        if (nnue) network::stack_set_root(w.stack, net, speed_board, 0);
        MoveList first;
        gen_legal_moves(speed_board, first);
        for (int i = 0; i < first.count; i++) {
            UndoRecord undo;
            make_move(speed_board, undo, first.moves[i]);
            if (nnue) {
                network::stack_push_move(w.stack, net, 1, speed_board, first.moves[i], undo);
                network::stack_accumulator(w.stack, net, speed_board, 1);
                // First-ply moves count as updates but not as positions, so the two totals differ:
                // 20 moves with 20 replies each give 420 updates and 400 positions.
                updates++;
            }
            MoveList second;
            gen_legal_moves(speed_board, second);
            for (int j = 0; j < second.count; j++) {
                UndoRecord undo2;
                make_move(speed_board, undo2, second.moves[j]);
                if (nnue) {
                    network::stack_push_move(w.stack, net, 2, speed_board, second.moves[j], undo2);
                    const network::Accumulator& acc = network::stack_accumulator(w.stack, net, speed_board, 2);
                    updates++;
                    // Reads one accumulator value so that the update has a visible result; the
                    // mask keeps the index within 0 to 255. UPDATES and NETWORK both pay for it,
                    // so it drops out of their difference.
                    sum += acc.v[0][j & 255];
                    if (which == Which::NETWORK)
                        sum += network::accumulator_evaluate(net, acc, speed_board.side,
                                                             network::board_piece_count(speed_board));
                }
                if (which == Which::CLASSIC) sum += evaluate_position(speed_board, classic_cache);
                if (which == Which::MODERN) sum += evaluate_modern(speed_board, cache);
                // Gives the bare walk a result that depends on the positions reached, at very
                // little cost.
                if (which == Which::NONE) sum += speed_board.key & 1;
                count++;
                // Moves are taken back in reverse order, each with its own undo record, so the
                // board is again the one that the rest of the list was generated for.
                unmake_move(speed_board, second.moves[j], undo2);
            }
            unmake_move(speed_board, first.moves[i], undo);
        }
    }
    return sum;
}

// Returns the seconds for all rounds together. The three totals are reset first, so they describe
// this run alone, and count is the positions of one walk times the rounds.
double timed(Which which, SpeedWalk& w, ModernEvalCache& cache, int rounds, long long& count, long long& sum,
             long long& updates) {
    count = 0;
    sum = 0;
    updates = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; r++) sum += walk(which, w, cache, count, updates);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double timed(Which which, SpeedWalk& w, ModernEvalCache& cache, int rounds, long long& count, long long& sum) {
    long long updates = 0;
    return timed(which, w, cache, rounds, count, sum, updates);
}

}  // namespace

int tool_eval_speed(int argc, char** argv) {
    const char* network_path = nullptr;
    const char* words[2] = {};
    int word_count = 0;
    bool bad = false;
    for (int i = 0; i < argc; i++) {
        // As the last word, "--network" has no file after it and is taken as an ordinary word. It
        // then fails as a round count or as a walk's name, and the usage text follows.
        if (std::strcmp(argv[i], "--network") == 0 && i + 1 < argc)
            network_path = argv[++i];
        else if (word_count < 2)
            words[word_count++] = argv[i];
        else
            bad = true;
    }
    // A walk's name needs the rounds before it: "eval-speed modern" makes atoi return 0, which is
    // refused below.
    const int rounds = word_count > 0 ? std::atoi(words[0]) : 5;
    const char* only = word_count > 1 ? words[1] : "";
    // WORDS and WALKS are matched by index, so a new walk needs an entry at the same place in both
    // and a higher loop bound.
    constexpr const char* WORDS[] = {"walk", "classic", "modern", "updates", "network"};
    constexpr Which WALKS[] = {Which::NONE, Which::CLASSIC, Which::MODERN, Which::UPDATES, Which::NETWORK};
    int only_index = -1;
    for (int i = 0; i < 5; i++)
        if (std::strcmp(only, WORDS[i]) == 0) only_index = i;
    if (rounds < 1 || bad || (only[0] != 0 && only_index < 0)) {
        std::fprintf(stderr,
                     "usage: korvel-tool eval-speed [rounds] [walk|classic|modern|updates|network] [--network FILE]\n");
        return 2;
    }
    std::unique_ptr<SpeedWalk> w = std::make_unique<SpeedWalk>();
    w->net = &network::builtin_network();
    // Declared outside the block below because w->net keeps a plain pointer to it until the last
    // printout.
    std::unique_ptr<network::Network> file_net;
    if (network_path != nullptr) {
        file_net = std::make_unique<network::Network>();
        const std::string reason = network::network_from_file(*file_net, network_path);
        if (!reason.empty()) {
            std::fprintf(stderr, "eval-speed: %s: %s\n", network_path, reason.c_str());
            return 1;
        }
        w->net = file_net.get();
    }
    std::unique_ptr<ModernEvalCache> cache = std::make_unique<ModernEvalCache>();
    long long count = 0, sum = 0;
    // One walk alone, for counting instructions with an outside profiler.
    if (only[0] != 0) {
        const Which which = WALKS[only_index];
        const double seconds = timed(which, *w, *cache, rounds, count, sum);
        std::printf("positions %lld, %.1f ns per position with the walk (checksum %lld)\n", count,
                    seconds * 1e9 / static_cast<double>(count), sum);
        return 0;
    }
    timed(Which::MODERN, *w, *cache, 1, count, sum);  // warm the caches and the code
    timed(Which::CLASSIC, *w, *cache, 1, count, sum);
    const double walk_time = timed(Which::NONE, *w, *cache, rounds, count, sum);
    long long classic_sum = 0, modern_sum = 0;
    const double classic_time = timed(Which::CLASSIC, *w, *cache, rounds, count, classic_sum);
    const double modern_time = timed(Which::MODERN, *w, *cache, rounds, count, modern_sum);
    long long updates = 0, update_sum = 0, network_sum = 0;
    // Warms up the network path; its totals are overwritten by the timed runs that follow.
    timed(Which::NETWORK, *w, *cache, 1, count, network_sum, updates);
    const double update_time = timed(Which::UPDATES, *w, *cache, rounds, count, update_sum, updates);
    const double network_time = timed(Which::NETWORK, *w, *cache, rounds, count, network_sum, updates);
    // Suppose the bare walk takes 1 s, UPDATES 3 s and NETWORK 4 s, with 21 million updates and 20
    // million positions: an update costs 2 s / 21 million = 95.2 ns, an evaluation 1 s / 20
    // million = 50 ns. The updates total comes from the NETWORK run, which makes as many as the
    // UPDATES run.
    const double update_ns = (update_time - walk_time) * 1e9 / static_cast<double>(updates);
    const double network_ns = (network_time - update_time) * 1e9 / static_cast<double>(count);
    // count was last set by the NETWORK run, but it fits these walks too, as they visit the same
    // positions for the same number of rounds.
    const double classic_ns = (classic_time - walk_time) * 1e9 / static_cast<double>(count);
    const double modern_ns = (modern_time - walk_time) * 1e9 / static_cast<double>(count);
    std::printf("positions       : %lld (%d rounds)\n", count, rounds);
    std::printf("walk alone      : %.1f ns per position\n", walk_time * 1e9 / static_cast<double>(count));
    std::printf("classic eval    : %.1f ns (checksum %lld)\n", classic_ns, classic_sum);
    std::printf("modern eval     : %.1f ns (checksum %lld)\n", modern_ns, modern_sum);
    std::printf("modern / classic: %.2f\n", modern_ns / classic_ns);
    std::printf("network update  : %.1f ns per move, both views (%lld updates, king layout %d)\n", update_ns, updates,
                w->net->layout);
    std::printf("network eval    : %.1f ns (%s path, checksum %lld)\n", network_ns,
                network::PATH_NAMES[static_cast<int>(w->net->path)], network_sum);
    return 0;
}
