// The bench: the fixed positions searched to one depth, each from the fresh
// state of a newly started engine; at one thread the total node count is the
// search's signature and is the same on every run.
#include "shell/bench.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/board.h"
#include "board/fen.h"
#include "board/move_text.h"
#include "eval/nnue/network.h"
#include "search/bench_positions.h"
#include "search/driver.h"
#include "search/records.h"
#include "search/threads.h"
#include "search/tt.h"
#include "shell/options.h"
#include "shell/position.h"

namespace {

constexpr int MOVE_TEXT_SIZE = 16;
constexpr double MILLISECONDS_PER_SECOND = 1000.0;

// Large records, kept off the stack.
Board position;
Search search;
HashTable table;
SearchThreads threads;
network::Network file_network;

}  // namespace

int run_bench(int word_count, char** words, const char* program, bool engine_summary) {
    // Numbers are the depth, then the thread count; the mode and options
    // (NAME=VALUE, as "setoption" takes them) may stand anywhere.
    const char* depth_text = nullptr;
    const char* threads_text = nullptr;
    bool modern = false;
    OptionStore options;
    options_init(options);
    for (int i = 0; i < word_count; i++) {
        const char* equals = std::strchr(words[i], '=');
        if (equals != nullptr) {
            const std::string name(words[i], static_cast<std::size_t>(equals - words[i]));
            if (option_spec(name.c_str()) == nullptr) {
                std::fprintf(stderr, "%s bench: no option %s\n", program, name.c_str());
                return 2;
            }
            std::string line = "setoption name " + name + " value " + (equals + 1);
            setoption_command(options, line.data());
        } else if (text_equal_nocase(words[i], "modern") || text_equal_nocase(words[i], "classic"))
            modern = text_equal_nocase(words[i], "modern");
        else if (depth_text == nullptr)
            depth_text = words[i];
        else
            threads_text = words[i];
    }
    const int depth = depth_text != nullptr ? std::atoi(depth_text) : BENCH_DEFAULT_DEPTH;
    if (depth < 1 || depth > MAX_ITERATION_DEPTH) {
        std::fprintf(stderr, "%s bench: depth must be 1 to %d\n", program, MAX_ITERATION_DEPTH);
        return 2;
    }
    const int thread_count = threads_text != nullptr ? std::atoi(threads_text) : 1;
    if (thread_count < 1 || thread_count > MAX_SEARCH_THREADS) {
        std::fprintf(stderr, "%s bench: threads must be 1 to %d\n", program, MAX_SEARCH_THREADS);
        return 2;
    }
    // The engine's options (its defaults but for the words given) and table
    // size, in the chosen mode; no reports, no input.
    SearchSettings settings = search_settings(options);
    if (modern) settings.mode = PlayingMode::MODERN;
    // "EvalFile=FILE": that network instead of the built-in one.
    const char* eval_file = option_value(options, OptionId::EVAL_FILE);
    if (eval_file[0] != '\0' && !text_equal_nocase(eval_file, NETWORK_BUILTIN_NAME)) {
        const std::string reason = network::network_from_file(file_network, eval_file);
        if (!reason.empty()) {
            std::fprintf(stderr, "%s bench: EvalFile %s refused: %s\n", program, eval_file, reason.c_str());
            return 2;
        }
        settings.network = &file_network;
    }
    hash_alloc(table, option_spin(options, OptionId::HASH));
    search.tt = &table;
    threads_resize(threads, thread_count, &table);
    search.threads = &threads;
    SearchHooks silent;
    SearchLimits limits;
    limits.depth_limited = true;
    limits.depth_limit = depth;

    // Only the searches are timed: clearing the table between positions is
    // the bench's own work, not the engine's.
    std::chrono::steady_clock::duration searching{};
    long long total_nodes = 0;
    int number = 0;
    for (const char* fen : BENCH_POSITIONS) {
        board_from_fen(position, fen);
        hash_clear(table);
        // Tables that outlive a search (Modern's correction history) start empty too.
        worker_clear_tables(search);
        for (auto& helper : threads.helpers) worker_clear_tables(helper->worker);
        const auto start = std::chrono::steady_clock::now();
        run_search(search, position, limits, settings, silent);
        searching += std::chrono::steady_clock::now() - start;
        char move[MOVE_TEXT_SIZE];
        move_to_text(search.best.move, move, MOVE_TEXT_SIZE);
        const long long nodes = search.stats.all_nodes;
        total_nodes += nodes;
        std::printf("Position %2d: nodes %10lld bestmove %-5s  %s\n", ++number, nodes, move, fen);
    }
    const double seconds = std::chrono::duration<double>(searching).count();
    const double nps = seconds > 0.0 ? static_cast<double>(total_nodes) / seconds : 0.0;
    std::printf("\nTotal time (ms) : %.0f\n", seconds * MILLISECONDS_PER_SECOND);
    std::printf("Nodes searched  : %lld\n", total_nodes);
    std::printf("Nodes/second    : %.0f\n", nps);
    // The line that distributed testing frameworks read.
    if (engine_summary) std::printf("%lld nodes %.0f nps\n", total_nodes, nps);
    return 0;
}
