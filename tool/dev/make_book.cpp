// korvel-tool make-book: the positions of the first plies of PGN games, the
// moves played from them and their results, written as a PolyGlot book.
#include "tool/dev/make_book.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "board/fen.h"
#include "board/move_text.h"
#include "tool/commands.h"
#include "tool/match/pgn.h"
#include "tool/match/referee.h"
#include "tool/match/san.h"

namespace {

// Builds a PolyGlot book in two passes over one BookBuild. First book_add_games replays each game
// on a referee board and tallies every move under its position key and move code; then
// book_entries turns the tallies into weighted, sorted entries. The ply limit acts in the first
// pass and the game minimum in the second, so a move is judged on its total over all input files.
// tool_make_book reads the arguments, runs both passes and writes the file.
constexpr int WIN_SCORE = 2, DRAW_SCORE = 1;
// The largest weight that fits the 16-bit field of a book entry.
constexpr long long WEIGHT_MAX = 0xFFFF;

// The score of a move by the side that played it; -1 for a game without a result.
int score_for(const std::string& result, int mover) {
    if (result == "1/2-1/2") return DRAW_SCORE;
    if (result == "1-0") return mover == WHITE ? WIN_SCORE : 0;
    if (result == "0-1") return mover == BLACK ? WIN_SCORE : 0;
    // Covers "*" and any other result text; book_add_games tests for a negative score to skip such
    // games.
    return -1;
}

int usage() {
    std::fprintf(stderr, "usage: korvel-tool make-book <games.pgn>... [--plies N] [--min-games K] -o <book.bin>\n");
    return 2;
}

}  // namespace

// May be called repeatedly on the same build, since counts and tallies only grow. A game can be
// counted both as used and as unreadable: when a move fails midway, the moves before it stay in
// the tallies.
void book_add_games(BookBuild& build, std::istream& pgn, const BookBuildSettings& settings) {
    PgnGame game;
    while (read_pgn_game(pgn, game)) {
        build.games++;
        if (score_for(game.result, WHITE) < 0) continue;
        const std::string fen = pgn_tag(game, "FEN");
        Referee referee;
        if (!referee_start(referee, fen.empty() ? START_FEN : fen)) {
            build.unreadable++;
            continue;
        }
        build.used++;
        // A position met twice in one game counts its move once.
        std::set<std::pair<std::uint64_t, std::uint16_t>> seen;
        // A negative limit becomes 0 before the cast, as it would otherwise turn into a huge
        // unsigned number and let whole games in.
        const std::size_t plies = std::min(game.moves.size(), static_cast<std::size_t>(std::max(settings.plies, 0)));
        for (std::size_t ply = 0; ply < plies; ply++) {
            Board& board = referee.board;
            const int move = move_from_san(board, game.moves[ply]);
            char text[8];
            // The referee takes moves as coordinate text, so the SAN move is resolved on the
            // current board and then written out again.
            if (move == MOVE_NONE || !move_to_text(move, text, sizeof text)) {
                build.unreadable++;
                break;
            }
            // Key and side to move are read before referee_play, because board refers to the
            // referee's own board, which that call moves on.
            const std::pair<std::uint64_t, std::uint16_t> entry{board.key, book_move_code(move)};
            const int mover = board.side;
            if (seen.insert(entry).second) {
                BookMoveTally& tally = build.tallies[entry];
                tally.games++;
                tally.score += score_for(game.result, mover);
            }
            if (!referee_play(referee, text, nullptr)) {
                build.unreadable++;
                break;
            }
        }
    }
}

// Walks the map one position at a time: an inner scan finds the end of the key's range and its
// heaviest score, then a second run over the same range emits the entries.
std::vector<BookEntry> book_entries(const BookBuild& build, const BookBuildSettings& settings) {
    std::vector<BookEntry> entries;
    // The map runs in key order: one position's moves come together.
    auto position = build.tallies.begin();
    while (position != build.tallies.end()) {
        auto end = position;
        long long heaviest = 0;
        while (end != build.tallies.end() && end->first.first == position->first.first) {
            // Moves below the game minimum do not count here, so a move that is left out cannot
            // scale down those that stay.
            if (end->second.games >= settings.min_games) heaviest = std::max(heaviest, end->second.score);
            ++end;
        }
        const std::size_t first = entries.size();
        for (; position != end; ++position) {
            const BookMoveTally& tally = position->second;
            if (tally.games < settings.min_games || tally.score <= 0) continue;
            long long weight = tally.score;
            // Scaling starts only when the heaviest score exceeds 65535. With a heaviest score of
            // 131070, a score of 131070 becomes 65535 and 1000 becomes 500, while 1 would round
            // down to 0 and is raised to 1 to stay in the book.
            if (heaviest > WEIGHT_MAX) weight = std::max(1LL, weight * WEIGHT_MAX / heaviest);
            entries.push_back({position->first.first, position->first.second, static_cast<std::uint16_t>(weight), 0});
        }
        // Sorts just the entries added for this position, leaving the key order intact. Equal
        // weights keep the map's order, ascending by move code, so the output is repeatable.
        std::stable_sort(entries.begin() + static_cast<std::ptrdiff_t>(first), entries.end(),
                         [](const BookEntry& a, const BookEntry& b) { return a.weight > b.weight; });
    }
    return entries;
}

int tool_make_book(int argc, char** argv) {
    BookBuildSettings settings;
    const char* output = nullptr;
    std::vector<const char*> inputs;
    for (int i = 0; i < argc; i++) {
        const bool has_value = i + 1 < argc;
        // An option given last, without its value, fails has_value and falls through to the dash
        // test, which prints the usage.
        if (std::strcmp(argv[i], "--plies") == 0 && has_value) {
            settings.plies = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--min-games") == 0 && has_value) {
            settings.min_games = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "-o") == 0 && has_value) {
            output = argv[++i];
        } else if (argv[i][0] == '-') {
            return usage();
        } else {
            inputs.push_back(argv[i]);
        }
    }
    // atoi gives 0 for text that is not a number, so such a value is refused here too.
    if (output == nullptr || inputs.empty() || settings.plies < 1 || settings.min_games < 1) return usage();

    BookBuild build;
    for (const char* path : inputs) {
        std::ifstream in(path);
        if (!in) {
            std::fprintf(stderr, "make-book: cannot read %s\n", path);
            return 1;
        }
        book_add_games(build, in, settings);
    }
    const std::vector<BookEntry> entries = book_entries(build, settings);
    std::FILE* file = std::fopen(output, "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "make-book: cannot write %s\n", output);
        return 1;
    }
    bool written = true;
    for (const BookEntry& entry : entries) {
        unsigned char bytes[BOOK_ENTRY_BYTES];
        book_entry_to_bytes(entry, bytes);
        written = written && std::fwrite(bytes, 1, BOOK_ENTRY_BYTES, file) == BOOK_ENTRY_BYTES;
    }
    // fclose comes first in the expression so that it runs even after a failed write; it also
    // reports errors from flushing buffered data.
    written = std::fclose(file) == 0 && written;
    if (!written) {
        std::fprintf(stderr, "make-book: cannot write %s\n", output);
        return 1;
    }
    std::set<std::uint64_t> positions;
    for (const BookEntry& entry : entries) positions.insert(entry.key);
    std::fprintf(stderr, "make-book: %lld games read, %lld used, %lld unreadable; %zu entries for %zu positions\n",
                 build.games, build.used, build.unreadable, entries.size(), positions.size());
    return 0;
}
