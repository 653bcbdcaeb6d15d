// The opening book: every legal move's PolyGlot code read back as that move
// and no other code read as a move, the file checks, the weighted choice, and
// "OwnBook" through the real engine with books the tests write.
#include "shell/book.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/fen.h"
#include "board/move_text.h"
#include "movegen/legal_move.h"
#include "movegen/move_list.h"
#include "shell/position.h"
#include "testing/engine_process.h"
#include "testing/report_lines.h"
#include "testing/test_environment.h"

namespace {

Board board;  // large, kept off the stack

const char* const CASTLING_FEN = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1";

// Positions with castling both ways for both sides, promotions with and
// without capture, en passant and evasions.
const char* const CODE_POSITIONS[] = {
    START_FEN,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N w - - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1",
    "r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1",
    "r3k2r/8/8/8/8/8/4q3/R3K2R w KQkq - 0 1",
    CASTLING_FEN,
};

void set_position(const std::string& position_line) { position_command(board, position_line.c_str()); }

std::uint64_t key_of(const std::string& position_line) {
    set_position(position_line);
    return board.key;
}

// A book code from coordinate text as a book writes it ("e1h1" for castling).
std::uint16_t code_of(const std::string& text) {
    auto square = [&](std::size_t at) { return (text[at] - 'a') | (text[at + 1] - '1') << 3; };
    int code = square(2) | square(0) << 6;
    if (text.size() == 5) code |= static_cast<int>(std::string("nbrq").find(text[4]) + 1) << 12;
    return static_cast<std::uint16_t>(code);
}

std::string move_text(int move) {
    char text[8];
    move_to_text(move, text, sizeof text);
    return text;
}

TEST(BookCodes, EveryLegalMoveReadsBackAndNoOtherCodeIsAMove) {
    for (const char* fen : CODE_POSITIONS) {
        SCOPED_TRACE(fen);
        board_from_fen(board, fen);
        const std::string fen_before = board_to_fen(board, 1);
        const std::uint64_t key_before = board.key;
        MoveList legal;
        gen_legal_moves(board, legal);
        // The codes a book may hold for the legal moves: the book's own, and
        // for castling also the king's two-square move.
        std::set<int> accepted;
        for (int i = 0; i < legal.count; i++) {
            const int move = legal.moves[i];
            const std::uint16_t code = book_move_code(move);
            std::string written = move_text(move);
            if (move_is_castle(move)) {
                written[2] = written[2] == 'g' ? 'h' : 'a';  // the king takes its own rook
                accepted.insert(code_of(move_text(move)));
            }
            EXPECT_EQ(code, code_of(written)) << move_text(move);
            EXPECT_EQ(book_move_in_position(board, code), move) << move_text(move);
            accepted.insert(code);
        }
        for (int code = 0; code < 1 << 16; code++) {
            const int move = book_move_in_position(board, code);
            EXPECT_EQ(move != MOVE_NONE, accepted.count(code) == 1) << "code " << code;
        }
        EXPECT_EQ(board_to_fen(board, 1), fen_before);
        EXPECT_EQ(board.key, key_before);
    }
}

TEST(BookCodes, EntriesAreBigEndianSixteenBytes) {
    const BookEntry entry{0x463b96181691fc9cULL, code_of("e2e4"), 0x1234, 0x89abcdefU};
    unsigned char bytes[BOOK_ENTRY_BYTES];
    book_entry_to_bytes(entry, bytes);
    const unsigned char expected[BOOK_ENTRY_BYTES] = {0x46, 0x3b, 0x96, 0x18, 0x16, 0x91, 0xfc, 0x9c,
                                                      0x03, 0x1c, 0x12, 0x34, 0x89, 0xab, 0xcd, 0xef};
    EXPECT_TRUE(std::equal(bytes, bytes + BOOK_ENTRY_BYTES, expected));
    const BookEntry back = book_entry_from_bytes(bytes);
    EXPECT_EQ(back.key, entry.key);
    EXPECT_EQ(back.move, entry.move);
    EXPECT_EQ(back.weight, entry.weight);
    EXPECT_EQ(back.learn, entry.learn);
}

// A fresh directory per test for the book files.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvel-book-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

std::string entry_bytes(const std::vector<BookEntry>& entries) {
    std::string bytes;
    for (const BookEntry& entry : entries) {
        unsigned char one[BOOK_ENTRY_BYTES];
        book_entry_to_bytes(entry, one);
        bytes.append(reinterpret_cast<const char*>(one), BOOK_ENTRY_BYTES);
    }
    return bytes;
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The test book, sorted by key: from the start two moves, a heavy illegal one
// and one of weight 0; a castle in the Italian game (written as the king
// taking the rook); black's long castle; and an en passant capture.
std::vector<BookEntry> test_book() {
    const std::uint64_t start = key_of("position startpos");
    const std::uint64_t italian = key_of("position startpos moves e2e4 e7e5 g1f3 g8f6 f1c4 f8c5");
    const std::uint64_t castling = key_of(std::string("position fen ") + CASTLING_FEN);
    const std::uint64_t passant = key_of("position startpos moves e2e4 a7a6 e4e5 d7d5");
    std::vector<BookEntry> book = {
        {start, code_of("e2e4"), 3, 0},   {start, code_of("d2d4"), 1, 0},   {start, code_of("e2e5"), 1000, 0},
        {start, code_of("g1f3"), 0, 0},   {italian, code_of("e1h1"), 5, 0}, {castling, code_of("e8a8"), 7, 0},
        {passant, code_of("e5d6"), 2, 0},
    };
    std::stable_sort(book.begin(), book.end(), [](const BookEntry& a, const BookEntry& b) { return a.key < b.key; });
    return book;
}

TEST(BookFile, UnusableFilesAreRefusedWithAReason) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string good = entry_bytes(test_book());
    std::vector<BookEntry> descending = test_book();
    std::reverse(descending.begin(), descending.end());
    struct Case {
        const char* title;
        bool exists;
        std::string bytes;
        bool usable;
    };
    const Case cases[] = {
        {"a missing file", false, "", false},
        {"an empty file", true, "", false},
        {"a file cut inside an entry", true, good.substr(0, good.size() - 3), false},
        {"one byte too many", true, good + "x", false},
        {"entries out of key order", true, entry_bytes(descending), false},
        {"the test book", true, good, true},
    };
    // A directory and a FIFO (which would block an open for reading) are refused unopened.
    for (const char* name : {"directory", "fifo"}) {
        const std::filesystem::path path = dir.path / name;
        if (std::string(name) == "directory")
            std::filesystem::create_directory(path);
        else
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        std::vector<BookEntry> entries;
        std::string reason;
        EXPECT_FALSE(book_read_file(path.c_str(), entries, reason)) << name;
        EXPECT_EQ(reason, "is not a regular file") << name;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const std::filesystem::path path = dir.path / "book.bin";
        std::filesystem::remove(path);
        if (c.exists) write_file(path, c.bytes);
        std::vector<BookEntry> entries = {BookEntry{1, 2, 3, 4}};
        std::string reason;
        EXPECT_EQ(book_read_file(path.c_str(), entries, reason), c.usable);
        EXPECT_EQ(reason.empty(), c.usable) << reason;
        EXPECT_EQ(entries.size(), c.usable ? test_book().size() : 0u);
    }
}

TEST(BookChoice, LegalMovesByWeightTheHeaviestWhenAskedAndOnlyAllowedOnes) {
    const std::vector<BookEntry> book = test_book();
    set_position("position startpos");
    std::uint64_t random = 12345;
    EXPECT_EQ(move_text(book_choose(book, board, nullptr, 0, true, random)), "e2e4");
    // Weights 3 and 1; the illegal move and the one of weight 0 never come.
    int e4 = 0, d4 = 0;
    constexpr int DRAWS = 4000;
    for (int i = 0; i < DRAWS; i++) {
        const std::string move = move_text(book_choose(book, board, nullptr, 0, false, random));
        e4 += move == "e2e4";
        d4 += move == "d2d4";
    }
    EXPECT_EQ(e4 + d4, DRAWS);
    EXPECT_GT(e4, DRAWS * 7 / 10);
    EXPECT_LT(e4, DRAWS * 8 / 10);

    // Allowed d2d4 and g1f3 (weight 0), then g1f3 alone.
    const Move allowed[] = {static_cast<Move>(move_from_text("d2d4", board)),
                            static_cast<Move>(move_from_text("g1f3", board))};
    EXPECT_EQ(move_text(book_choose(book, board, allowed, 2, true, random)), "d2d4");
    EXPECT_EQ(book_choose(book, board, allowed + 1, 1, false, random), MOVE_NONE);
    set_position("position startpos moves a2a3");
    EXPECT_EQ(book_choose(book, board, nullptr, 0, false, random), MOVE_NONE);
}

// The engine's lines, one per element.
std::vector<std::string> output_lines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// What one "go" produced: its lines up to and including "bestmove".
struct GoAnswer {
    std::vector<std::string> lines;
    std::string bestmove;   // the move word
    bool searched = false;  // reported an iteration or a line
    int book_lines = 0;     // "info string book move" lines
};

std::vector<GoAnswer> answers_of(const std::string& output) {
    std::vector<GoAnswer> answers(1);
    for (const std::string& line : output_lines(output)) {
        if (line == ENGINE_STARTUP_LINE.substr(0, ENGINE_STARTUP_LINE.size() - 1)) continue;
        GoAnswer& answer = answers.back();
        answer.lines.push_back(line);
        answer.searched = answer.searched || starts_with(line, "info depth") || starts_with(line, "info score");
        if (starts_with(line, "info string book move")) answer.book_lines++;
        if (starts_with(line, "bestmove")) {
            answer.bestmove = words(line)[1];
            answers.emplace_back();
        }
    }
    answers.pop_back();  // the lines after the last "bestmove"
    return answers;
}

// One engine session: each step is sent whole, and a step with a "go" waits
// for its "bestmove" before the next, since lines that arrive during a
// search run inside it. Everything the engine wrote, after its first line.
std::string run_session(const std::vector<std::string>& steps) {
    EngineProcess engine;
    EXPECT_TRUE(engine_start(engine));
    std::vector<std::string> lines;
    for (const std::string& step : steps) {
        EXPECT_TRUE(engine_send(engine, step));
        if (step.starts_with("go") || step.find("\ngo") != std::string::npos) {
            EXPECT_TRUE(engine_read_until(engine, "bestmove", ENGINE_DEFAULT_TIMEOUT_MS, &lines)) << step;
        }
    }
    engine_send(engine, "quit\n");
    engine_close_input(engine);
    const EngineExit exit = engine_wait(engine);
    EXPECT_TRUE(exit.exited && exit.exit_code == 0) << engine.error_text;
    std::string output;
    for (const std::string& line : lines) output += line + "\n";
    return output + engine.output;
}

std::string book_options(const std::filesystem::path& path) {
    return "setoption name OwnBook value true\nsetoption name Book File value " + path.string() + "\n";
}

TEST(BookProtocol, BookMovesAreSentAtOnceForSearchesThatEndByThemselves) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::filesystem::path path = dir.path / "book.bin";
    write_file(path, entry_bytes(test_book()));
    struct Case {
        std::string position, go;
        std::vector<std::string> moves;  // the book moves it may choose; empty: it searches
    };
    const Case cases[] = {
        {"position startpos", "go depth 8", {"e2e4", "d2d4"}},
        {"position startpos", "go movetime 60000", {"e2e4", "d2d4"}},
        {"position startpos", "go wtime 600000 btime 600000 winc 1000 binc 1000", {"e2e4", "d2d4"}},
        {"position startpos", "go nodes 50000000", {"e2e4", "d2d4"}},
        {"position startpos", "go depth 8 searchmoves a2a3 d2d4", {"d2d4"}},
        {"position startpos moves e2e4 e7e5 g1f3 g8f6 f1c4 f8c5", "go depth 8", {"e1g1"}},
        {std::string("position fen ") + CASTLING_FEN, "go depth 8", {"e8c8"}},
        {"position startpos moves e2e4 a7a6 e4e5 d7d5", "go depth 8", {"e5d6"}},
        // Out of the book, restricted away from it, or a search without its own end.
        {"position startpos moves a2a3", "go depth 3", {}},
        {"position startpos", "go depth 3 searchmoves a2a3", {}},
        {"position startpos", "go mate 2", {}},
        {"position startpos", "go infinite\nstop", {}},
        {"position startpos", "go ponder wtime 600000 btime 600000\nponderhit\nstop", {}},
    };
    std::vector<std::string> steps = {book_options(path)};
    for (const Case& c : cases) steps.push_back(c.position + "\n" + c.go + "\n");
    const std::vector<GoAnswer> answers = answers_of(run_session(steps));
    ASSERT_EQ(answers.size(), std::size(cases));
    for (std::size_t i = 0; i < answers.size(); i++) {
        const Case& c = cases[i];
        const GoAnswer& a = answers[i];
        SCOPED_TRACE(c.position + " / " + c.go);
        if (c.moves.empty()) {
            EXPECT_TRUE(a.searched);
            EXPECT_EQ(a.book_lines, 0);
            continue;
        }
        // Exactly the two lines.
        ASSERT_EQ(a.lines.size(), 2u);
        EXPECT_EQ(a.lines[0], "info string book move " + a.bestmove);
        EXPECT_EQ(a.lines[1], "bestmove " + a.bestmove);
        EXPECT_NE(std::find(c.moves.begin(), c.moves.end(), a.bestmove), c.moves.end()) << a.bestmove;
    }
}

TEST(BookProtocol, BestMoveAlwaysTheHeaviestOtherwiseEveryBookMoveComes) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::filesystem::path path = dir.path / "book.bin";
    write_file(path, entry_bytes(test_book()));
    constexpr int GOES = 100;
    for (const bool best : {true, false}) {
        SCOPED_TRACE(best ? "Book Best Move" : "by weight");
        std::vector<std::string> steps = {book_options(path) + "setoption name Book Best Move value " +
                                          (best ? "true" : "false") + "\n"};
        const std::string go_step = "position startpos\ngo depth 8\n";
        for (int i = 0; i < GOES; i++) steps.push_back(go_step);
        std::set<std::string> played;
        const std::vector<GoAnswer> answers = answers_of(run_session(steps));
        ASSERT_EQ(answers.size(), static_cast<std::size_t>(GOES));
        for (const GoAnswer& a : answers) {
            EXPECT_EQ(a.book_lines, 1);
            played.insert(a.bestmove);
        }
        // By weight each go plays d2d4 with probability 1/4: all 100 e2e4 is
        // a chance of 3e-13.
        const std::set<std::string> expected =
            best ? std::set<std::string>{"e2e4"} : std::set<std::string>{"d2d4", "e2e4"};
        EXPECT_EQ(played, expected);
    }
}

TEST(BookProtocol, AnUnusableFileIsReportedOnceAndTheEngineSearches) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string good = entry_bytes(test_book());
    const std::string search = "position startpos\ngo depth 3\n";
    // Without a book, or with OwnBook off, the same search, line for line.
    const std::vector<std::string> plain = reproducible_lines(output_lines(run_session({search})));
    write_file(dir.path / "good.bin", good);
    const std::string book_file = "setoption name Book File value " + (dir.path / "good.bin").string() + "\n";
    EXPECT_EQ(reproducible_lines(output_lines(run_session({book_file, search}))), plain);
    EXPECT_EQ(reproducible_lines(output_lines(run_session({"setoption name OwnBook value true\n", search}))), plain);

    struct Case {
        const char* title;
        bool exists;
        std::string bytes;
    };
    const Case cases[] = {
        {"missing", false, ""},
        {"truncated", true, good.substr(0, good.size() - 5)},
        {"empty", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const std::filesystem::path path = dir.path / (std::string(c.title) + ".bin");
        if (c.exists) write_file(path, c.bytes);
        const std::string output = run_session({book_options(path), search, search});
        const std::vector<GoAnswer> answers = answers_of(output);
        ASSERT_EQ(answers.size(), 2u);
        int refusals = 0;
        for (const std::string& line : output_lines(output))
            refusals += starts_with(line, "info string book " + path.string() + " not used: ");
        EXPECT_EQ(refusals, 1) << output;
        EXPECT_TRUE(starts_with(answers[0].lines.front(), "info string book ")) << output;
        // The first search as without a book; the second finds the table filled.
        EXPECT_EQ(reproducible_lines(answers[0].lines), plain);
        EXPECT_TRUE(answers[1].searched);
        EXPECT_EQ(answers[1].book_lines, 0);
    }
}

TEST(BookProtocol, TheFileIsReadAgainAfterASetoption) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::filesystem::path path = dir.path / "book.bin";
    write_file(path, "not a book");
    // The file is mended between the two "go"s: the second reads it only
    // because a "setoption" came between.
    EngineProcess engine;
    ASSERT_TRUE(engine_start(engine));
    std::vector<std::string> lines;
    ASSERT_TRUE(engine_send(engine, book_options(path) + "position startpos\ngo depth 2\n"));
    ASSERT_TRUE(engine_read_until(engine, "bestmove", ENGINE_DEFAULT_TIMEOUT_MS, &lines));
    write_file(path, entry_bytes(test_book()));
    ASSERT_TRUE(engine_send(engine, "go depth 2\n"));
    lines.clear();
    ASSERT_TRUE(engine_read_until(engine, "bestmove", ENGINE_DEFAULT_TIMEOUT_MS, &lines));
    std::string second;
    for (const std::string& l : lines) second += l + "\n";
    ASSERT_EQ(answers_of(second).size(), 1u);
    EXPECT_EQ(answers_of(second)[0].book_lines, 0);
    EXPECT_TRUE(answers_of(second)[0].searched);
    ASSERT_TRUE(engine_send(engine, "setoption name Book Best Move value true\ngo depth 8\nquit\n"));
    engine_close_input(engine);
    engine_wait(engine);
    const std::vector<GoAnswer> answers = answers_of(engine.output);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].lines, (std::vector<std::string>{"info string book move e2e4", "bestmove e2e4"}));
}

}  // namespace
