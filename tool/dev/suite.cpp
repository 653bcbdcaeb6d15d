// korvel-tool suite: a test suite of EPD positions with best moves ("bm") or
// a mate to find ("dm N": the side to move mates in N moves), each searched
// for a fixed time from a fresh table, as a newly started engine would. A
// best-move position is solved when the move the search ends with is one of
// its best moves, a mate position when the search ends with a mate in N or
// fewer moves.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/score.h"
#include "board/board.h"
#include "board/fen.h"
#include "board/move_text.h"
#include "search/driver.h"
#include "search/records.h"
#include "search/tt.h"
#include "shell/go.h"
#include "shell/options.h"
#include "tool/commands.h"
#include "tool/match/openings.h"
#include "tool/match/san.h"

namespace {

constexpr int DEFAULT_MOVETIME_MS = 1000;
constexpr int MOVE_TEXT_SIZE = 16;

// Large records, kept off the stack.
Board board;
Search search;
HashTable table;

const char USAGE[] =
    "usage: korvel-tool suite FILE.epd [--movetime MS | --nodes N] [classic|modern] [--option NAME=VALUE]...\n";

// The words of an EPD operation ("bm Qd1+ Qd2;") after its opcode, up to its ';'.
std::vector<std::string> operands(const std::string& line, const std::string& opcode) {
    std::vector<std::string> words;
    const std::string key = " " + opcode + " ";
    const std::size_t at = line.find(key);
    if (at == std::string::npos) return words;
    const std::size_t end = line.find(';', at);
    std::istringstream in(
        line.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size()));
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

std::string epd_id(const std::string& line) {
    const std::size_t at = line.find(" id \"");
    if (at == std::string::npos) return "";
    const std::size_t end = line.find('"', at + 5);
    return end == std::string::npos ? "" : line.substr(at + 5, end - at - 5);
}

// An "--option name=value" as "setoption" would take it.
void set_option(OptionStore& options, const std::string& name, const std::string& value) {
    std::string line = "setoption name " + name + " value " + value;
    setoption_command(options, line.data());
}

}  // namespace

int tool_suite(int argc, char** argv) {
    if (argc < 1) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    OptionStore options;
    options_init(options);
    // "classic" or "modern" given: the mode, whatever an --option said.
    bool mode_given = false, modern = false;
    int movetime_ms = DEFAULT_MOVETIME_MS;
    // A node count instead makes a run independent of the machine and its load.
    long long nodes = 0;
    for (int i = 1; i < argc; i++) {
        const std::string word = argv[i];
        if (word == "--movetime" && i + 1 < argc) {
            movetime_ms = std::atoi(argv[++i]);
        } else if (word == "--nodes" && i + 1 < argc) {
            nodes = std::atoll(argv[++i]);
            if (nodes <= 0) {
                std::fprintf(stderr, "korvel-tool suite: the node count must be positive\n");
                return 2;
            }
        } else if (word == "classic" || word == "modern") {
            mode_given = true;
            modern = word == "modern";
        } else if (word == "--option" && i + 1 < argc) {
            const std::string setting = argv[++i];
            const std::size_t eq = setting.find('=');
            if (eq == std::string::npos) {
                std::fputs(USAGE, stderr);
                return 2;
            }
            set_option(options, setting.substr(0, eq), setting.substr(eq + 1));
        } else {
            std::fputs(USAGE, stderr);
            return 2;
        }
    }
    if (movetime_ms <= 0) {
        std::fprintf(stderr, "korvel-tool suite: the move time must be positive\n");
        return 2;
    }
    std::ifstream in(argv[0]);
    if (!in) {
        std::fprintf(stderr, "korvel-tool suite: cannot read %s\n", argv[0]);
        return 1;
    }

    hash_alloc(table, option_spin(options, OptionId::HASH));
    search.tt = &table;
    SearchHooks silent;
    SearchSettings settings = search_settings(options);
    if (mode_given) settings.mode = modern ? PlayingMode::MODERN : PlayingMode::CLASSIC;
    const std::string go =
        nodes > 0 ? "go nodes " + std::to_string(nodes) : "go movetime " + std::to_string(movetime_ms);

    int positions = 0, solved = 0;
    std::string line;
    while (std::getline(in, line)) {
        const std::string fen = opening_line_fen(line);
        const std::vector<std::string> best = operands(line, "bm");
        const std::vector<std::string> mate = operands(line, "dm");
        const int mate_moves = mate.empty() ? 0 : std::atoi(mate[0].c_str());
        if (fen.empty() || (best.empty() && mate_moves <= 0)) continue;
        board_from_fen(board, fen.c_str());
        // Each position as a fresh engine would meet it, under the engine's own limits.
        const SearchLimits limits = go_limits(parse_go_line(go.c_str()));
        hash_clear(table);
        run_search(search, board, limits, settings, silent);
        std::string found = search.best.move != MOVE_NONE ? move_to_san(board, search.best.move) : "(none)";
        bool ok = false;
        for (const std::string& san : best) ok = ok || move_from_san(board, san) == search.best.move;
        // A mate in N moves is N * 2 - 1 plies away; a bound from above proves nothing.
        if (mate_moves > 0)
            ok = search.best.bound != BOUND_UPPER && search.best.value >= SCORE_MATE - (2 * mate_moves - 1);
        positions++;
        if (ok) solved++;
        std::printf(
            "%-8s %-8s %s %-16s found %-8s depth %2d  %s\n", epd_id(line).c_str(), ok ? "solved" : "missed",
            mate_moves > 0 ? "dm" : "bm",
            [&] {
                if (mate_moves > 0) return std::to_string(mate_moves);
                std::string all;
                for (const std::string& san : best) all += (all.empty() ? "" : " ") + san;
                return all;
            }()
                .c_str(),
            found.c_str(), search.best.depth, fen.c_str());
        std::fflush(stdout);
    }
    if (nodes > 0)
        std::printf("\nSolved %d of %d at %lld nodes per position\n", solved, positions, nodes);
    else
        std::printf("\nSolved %d of %d at %d ms per position\n", solved, positions, movetime_ms);
    return 0;
}
