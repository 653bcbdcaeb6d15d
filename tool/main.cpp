// korvel-tool: diagnostics on the engine's own code (perft, keys, evaluation,
// static exchange, bench). The engine itself stays silent on such commands.
#include <cstdio>
#include <cstring>

#include "tool/commands.h"

namespace {

// One row per command. Both the lookup in main and the help listing walk the same table, so a new
// command needs its function declared in commands.h and a row here. The arguments and summary
// texts are only printed, never parsed.
struct Subcommand {
    const char* name;
    // Receives what follows the command word, so its argv[0] is already the first argument. Its
    // return value becomes the exit status of the process.
    int (*run)(int argc, char** argv);
    const char* arguments;
    const char* summary;
};

constexpr Subcommand SUBCOMMANDS[] = {
    {"key", tool_key, "\"<FEN>|startpos\" [uci moves...]", "position key as 16 hex digits"},
    {"perft", tool_perft, "\"<FEN>|startpos\" <depth>", "leaf counts per root move"},
    {"eval", tool_eval, "[--modern|--network [FILE]] \"<FEN>|startpos\"", "evaluation terms and value"},
    {"see", tool_see, "\"<FEN>|startpos\" <uci move>", "static exchange value of a move"},
    {"bench", tool_bench, "[depth] [threads] [classic|modern]", "fixed positions, nodes and speed"},
    {"selfplay", tool_selfplay, "<games> [--depth N] [--seed N]...", "self-play games as tuning data"},
    {"tune", tool_tune, "<data> [--epochs N] [--output FILE]...", "fit the modern weights to game results"},
    {"eval-speed", tool_eval_speed, "[rounds] [walk|classic|modern] [--network FILE]", "cost of one evaluation"},
    {"match", tool_match, "-engine ... -engine ... [settings]", "games between two UCI engines"},
    {"tunedata", tool_tunedata, "[-skip plies] FILE.pgn...", "positions of games with results"},
    {"make-book", tool_make_book, "FILE.pgn... -o BOOK [--plies N]...", "PolyGlot opening book of games"},
    {"random-net", tool_random_net, "[--seed N] [--layout L] -o FILE", "a placeholder network from a seed"},
    {"suite", tool_suite, "FILE.epd [--movetime MS] [classic|modern]", "test suite of best-move positions"},
    {"datagen", tool_datagen, "<games> --output FILE [--nodes N]...", "self-play positions for the network"},
    {"train", tool_train, "<data...> --output FILE [--epochs N]...", "train the network on self-play records"},
    {"net-check", tool_net_check, "<net> <data> [N] [--float FILE]", "float against integer network values"},
    {"datastats", tool_datastats, "<data files...>", "counts, results and scores of records"},
    {"synthdata", tool_synthdata, "<output> <positions> [seed]", "random-play records scored by material"},
};

int usage() {
    std::fprintf(stderr, "usage: korvel-tool <command> [arguments]\n\ncommands:\n");
    // The widths only pad: a longer text is printed whole and shifts the rest of its row.
    for (const Subcommand& s : SUBCOMMANDS) std::fprintf(stderr, "  %-10s %-36s %s\n", s.name, s.arguments, s.summary);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    for (const Subcommand& s : SUBCOMMANDS) {
        if (std::strcmp(argv[1], s.name) == 0) {
            // The tables are built only after a name has matched, so a mistyped command gets its
            // help without that work, and every command finds them ready.
            tool_init();
            // For "korvel-tool perft startpos 5", argc is 4 and the command sees 2 arguments,
            // starting with "startpos".
            return s.run(argc - 2, argv + 2);
        }
    }
    // An unknown command ends like a missing one, with the listing and status 2.
    return usage();
}
