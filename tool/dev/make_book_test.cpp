// korvel-tool make-book: a tiny PGN gives exactly the expected entries,
// sorted as the format wants, and the engine plays from the book it wrote.
#include "tool/dev/make_book.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "shell/book.h"
#include "shell/position.h"
#include "testing/engine_process.h"
#include "testing/test_environment.h"

namespace {

Board board;  // large, kept off the stack

std::uint64_t key_after(const std::string& moves) {
    position_command(board, ("position startpos" + (moves.empty() ? "" : " moves " + moves)).c_str());
    return board.key;
}

// A book code from coordinate text as a book writes it ("e1h1" for castling).
std::uint16_t code_of(const std::string& text) {
    auto square = [&](std::size_t at) { return (text[at] - 'a') | (text[at + 1] - '1') << 3; };
    return static_cast<std::uint16_t>(square(2) | square(0) << 6);
}

// White wins an Italian game after castling short, draws another, and loses
// with 1. d4; the last game has no result and does not count. A
// FEN game starts from its own position, black to move.
const char* const GAMES = R"([Event "a"]
[Result "1-0"]

1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. O-O Nf6 1-0

[Event "b"]
[Result "1/2-1/2"]

1. e4 {a comment} e5 2. Nf3 (2. f4 exf4) Nf6 3. Bc4 Bc5 4. O-O O-O 1/2-1/2

[Event "c"]
[Result "0-1"]

1. d4 d5 2. c4 e6 0-1

[Event "d"]
[Result "*"]

1. d4 d5 *

[Event "e"]
[FEN "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1"]
[SetUp "1"]
[Result "0-1"]

1... O-O-O 2. Kf1 Kb8 0-1
)";

struct Expected {
    std::uint64_t key;
    const char* move;
    int weight;
};

std::vector<BookEntry> expected_entries(const std::vector<Expected>& list) {
    std::vector<BookEntry> entries;
    for (const Expected& e : list) entries.push_back({e.key, code_of(e.move), static_cast<std::uint16_t>(e.weight), 0});
    // Sorted by key; within a key, heaviest first.
    std::stable_sort(entries.begin(), entries.end(), [](const BookEntry& a, const BookEntry& b) {
        return a.key != b.key ? a.key < b.key : a.weight > b.weight;
    });
    return entries;
}

std::string text_of(const std::vector<BookEntry>& entries) {
    std::ostringstream out;
    for (const BookEntry& e : entries) out << std::hex << e.key << " " << e.move << " " << std::dec << e.weight << "\n";
    return out.str();
}

std::uint64_t fen_key(const std::string& fen, const std::string& moves) {
    position_command(board, ("position fen " + fen + (moves.empty() ? "" : " moves " + moves)).c_str());
    return board.key;
}

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvel-make-book-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

TEST(MakeBook, TinyGamesGiveTheExpectedSortedEntries) {
    const std::string castle_fen = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1";
    // Six plies, every move played once at least: the mover's 2 per win and
    // 1 per draw; moves of score 0 (White's 1. d4, Black's 2... Nc6) are left out.
    const std::vector<BookEntry> six_plies = expected_entries({
        {key_after(""), "e2e4", 3},
        {key_after("e2e4"), "e7e5", 1},
        {key_after("e2e4 e7e5"), "g1f3", 3},
        {key_after("e2e4 e7e5 g1f3"), "g8f6", 1},
        {key_after("e2e4 e7e5 g1f3 g8f6"), "f1c4", 1},
        {key_after("e2e4 e7e5 g1f3 g8f6 f1c4"), "f8c5", 1},
        {key_after("e2e4 e7e5 g1f3 b8c6"), "f1c4", 2},
        {key_after("e2e4 e7e5 g1f3 b8c6 f1c4"), "f8c5", 0},
        {key_after("d2d4"), "d7d5", 2},
        {key_after("d2d4 d7d5"), "c2c4", 0},
        {key_after("d2d4 d7d5 c2c4"), "e7e6", 2},
        {fen_key(castle_fen, ""), "e8a8", 2},
        {fen_key(castle_fen, "e8c8"), "e1f1", 0},
        {fen_key(castle_fen, "e8c8 e1f1"), "c8b8", 2},
    });
    std::vector<BookEntry> kept;
    for (const BookEntry& e : six_plies)
        if (e.weight > 0) kept.push_back(e);

    std::istringstream pgn(GAMES);
    BookBuild build;
    book_add_games(build, pgn, {6, 1});
    EXPECT_EQ(build.games, 5);
    EXPECT_EQ(build.used, 4);
    EXPECT_EQ(build.unreadable, 0);
    EXPECT_EQ(text_of(book_entries(build, {6, 1})), text_of(kept));

    // Two plies and at least two games: only 1. e4 (two games) and 1... e5.
    std::istringstream again(GAMES);
    BookBuild two;
    book_add_games(two, again, {2, 2});
    EXPECT_EQ(text_of(book_entries(two, {2, 2})),
              text_of(expected_entries({{key_after(""), "e2e4", 3}, {key_after("e2e4"), "e7e5", 1}})));
}

TEST(MakeBook, TheEngineReadsAndPlaysItsOwnBook) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::filesystem::path pgn = dir.path / "games.pgn", book = dir.path / "book.bin";
    std::ofstream(pgn) << GAMES;
    const std::string command = std::string(KORVEL_TOOL_BINARY) + " make-book " + pgn.string() +
                                " --plies 8 --min-games 1 -o " + book.string() + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    std::vector<BookEntry> entries;
    std::string reason;
    ASSERT_TRUE(book_read_file(book.c_str(), entries, reason)) << reason;
    // The castle is written as the king taking its rook.
    const std::uint64_t italian = key_after("e2e4 e7e5 g1f3 g8f6 f1c4 f8c5");
    int castles = 0;
    for (const BookEntry& e : entries) castles += e.key == italian && e.move == code_of("e1h1");
    EXPECT_EQ(castles, 1);

    // Where the book has one move the engine plays it, as its own king move.
    const std::string session = "setoption name OwnBook value true\nsetoption name Book File value " + book.string() +
                                "\nposition startpos moves e2e4 e7e5 g1f3 g8f6 f1c4 f8c5\ngo depth 8\n";
    EngineProcess engine;
    ASSERT_TRUE(engine_start(engine));
    ASSERT_TRUE(engine_send(engine, session));
    std::vector<std::string> lines;
    ASSERT_TRUE(engine_read_until(engine, "bestmove", ENGINE_DEFAULT_TIMEOUT_MS, &lines));
    engine_send(engine, "quit\n");
    engine_wait(engine);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "info string book move e1g1");
    EXPECT_EQ(lines.back(), "bestmove e1g1");
}

}  // namespace
