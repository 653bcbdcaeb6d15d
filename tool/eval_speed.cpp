// korvel-tool eval-speed [rounds] [walk|classic|modern]: the cost of one evaluation, classic and
// modern, over the positions two plies from each bench position. The walk
// itself (making and unmaking the moves) is timed alone and taken off.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "board/board.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "eval/evaluate.h"
#include "eval/modern.h"
#include "movegen/legal_move.h"
#include "movegen/legality.h"
#include "movegen/move_list.h"
#include "search/bench_positions.h"
#include "tool/commands.h"

namespace {

// Measures the average time of one evaluation by playing out the legal moves from each bench
// position on one shared board. The innermost loop runs the chosen evaluator, a timing wrapper
// repeats the whole walk for a number of rounds, and the command subtracts the time of a walk
// without evaluation. Full runs with the same rounds visit the same positions, so one count can
// divide all their times. Moves must be taken back in reverse order, or the next move would be
// made on the wrong board.
Board speed_board;

// NONE still generates, makes and unmakes the moves, which gives the baseline to subtract.
enum class Which { NONE, CLASSIC, MODERN };

// Visits every position two plies deep and evaluates it; returns a checksum
// so that the evaluations cannot be optimised away.
long long walk(Which which, ModernEvalCache& cache, long long& count) {
    // Static, so it lasts over all rounds and calls, like the modern cache that tool_eval_speed
    // owns.
    static EvalCache classic_cache;
    long long sum = 0;
    for (const char* fen : BENCH_POSITIONS) {
        board_from_fen(speed_board, fen);
        MoveList first;
        gen_legal_moves(speed_board, first);
        for (int i = 0; i < first.count; i++) {
            UndoRecord undo;
            make_move(speed_board, undo, first.moves[i]);
            MoveList second;
            gen_legal_moves(speed_board, second);
            for (int j = 0; j < second.count; j++) {
                // Each ply has its own undo record, since the first move's record is still needed
                // after the inner loop.
                UndoRecord undo2;
                make_move(speed_board, undo2, second.moves[j]);
                if (which == Which::CLASSIC) sum += evaluate_position(speed_board, classic_cache);
                if (which == Which::MODERN) sum += evaluate_modern(speed_board, cache);
                // Gives the bare walk a checksum too, one that depends on the positions reached.
                if (which == Which::NONE) sum += speed_board.key & 1;
                count++;
                unmake_move(speed_board, second.moves[j], undo2);
            }
            unmake_move(speed_board, first.moves[i], undo);
        }
    }
    return sum;
}

// Resets count and sum first, so they describe this run alone. The time covers everything in walk,
// including FEN reading and move generation.
double timed(Which which, ModernEvalCache& cache, int rounds, long long& count, long long& sum) {
    count = 0;
    sum = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; r++) sum += walk(which, cache, count);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int tool_eval_speed(int argc, char** argv) {
    // atoi gives 0 for a word, so "eval-speed modern" without a round count fails the rounds < 1
    // test and prints the usage.
    const int rounds = argc > 0 ? std::atoi(argv[0]) : 5;
    const char* only = argc > 1 ? argv[1] : "";
    const bool only_known = std::strcmp(only, "") == 0 || std::strcmp(only, "walk") == 0 ||
                            std::strcmp(only, "classic") == 0 || std::strcmp(only, "modern") == 0;
    if (rounds < 1 || argc > 2 || !only_known) {
        std::fprintf(stderr, "usage: korvel-tool eval-speed [rounds] [walk|classic|modern]\n");
        return 2;
    }
    std::unique_ptr<ModernEvalCache> cache = std::make_unique<ModernEvalCache>();
    long long count = 0, sum = 0;
    // One walk alone, for counting instructions with an outside profiler.
    if (only[0] != 0) {
        // The first letter is enough, because only_known has let through just the three words.
        const Which which = only[0] == 'w' ? Which::NONE : (only[0] == 'c' ? Which::CLASSIC : Which::MODERN);
        const double seconds = timed(which, *cache, rounds, count, sum);
        std::printf("positions %lld, %.1f ns per position with the walk (checksum %lld)\n", count,
                    seconds * 1e9 / static_cast<double>(count), sum);
        return 0;
    }
    timed(Which::MODERN, *cache, 1, count, sum);  // warm the caches and the code
    timed(Which::CLASSIC, *cache, 1, count, sum);
    const double walk_time = timed(Which::NONE, *cache, rounds, count, sum);
    long long classic_sum = 0, modern_sum = 0;
    const double classic_time = timed(Which::CLASSIC, *cache, rounds, count, classic_sum);
    const double modern_time = timed(Which::MODERN, *cache, rounds, count, modern_sum);
    // With a walk of 2 s, a classic run of 3 s and 10,000,000 positions this is 1 * 1e9 / 1e7 =
    // 100 ns.
    const double classic_ns = (classic_time - walk_time) * 1e9 / static_cast<double>(count);
    const double modern_ns = (modern_time - walk_time) * 1e9 / static_cast<double>(count);
    std::printf("positions       : %lld (%d rounds)\n", count, rounds);
    std::printf("walk alone      : %.1f ns per position\n", walk_time * 1e9 / static_cast<double>(count));
    std::printf("classic eval    : %.1f ns (checksum %lld)\n", classic_ns, classic_sum);
    std::printf("modern eval     : %.1f ns (checksum %lld)\n", modern_ns, modern_sum);
    std::printf("modern / classic: %.2f\n", modern_ns / classic_ns);
    return 0;
}
