// Randomized FEN set-up: thousands of generated and mutated FEN texts, each
// predicted by an independent reading (fuzz/fen_model.h). Accepted texts must
// give a consistent board (keys and sums equal the from-scratch ones) with
// the predicted fields and survive a round trip; rejected ones must end the
// process with the bad-FEN message at the predicted pos, inside the text.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/fen.h"
#include "fuzz/fen_model.h"
#include "testing/test_environment.h"

namespace {

#ifdef KORVEL_SANITIZED
constexpr int DEFAULT_CASES = 1500;
constexpr int REJECTED_CHECKED_IN_CHILDREN = 60;
#else
constexpr int DEFAULT_CASES = 6000;
constexpr int REJECTED_CHECKED_IN_CHILDREN = 250;
#endif
constexpr unsigned FEN_SEED = 20240611;

// KORVEL_FEN_CASES lengthens (or shortens) the run, for soak runs.
int case_count() {
    const char* text = std::getenv("KORVEL_FEN_CASES");
    return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : DEFAULT_CASES;
}

struct FenGenerator {
    std::mt19937 random{FEN_SEED};
    bool chess960 = false;

    int below(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }

    // A placement on a grid of letters (0 = empty), then written as FEN.
    std::string placement(char (&grid)[64]) {
        for (char& c : grid) c = 0;
        auto put = [&](char letter) {
            for (;;) {
                const int s = below(64);
                if (grid[s] == 0) {
                    grid[s] = letter;
                    return;
                }
            }
        };
        const int kings_roll = below(20);
        const int white_kings = kings_roll == 0 ? 0 : kings_roll == 1 ? 2 : 1;
        const int black_kings = kings_roll == 2 ? 0 : kings_roll == 3 ? 2 : 1;
        for (int k = 0; k < white_kings; k++) put('K');
        for (int k = 0; k < black_kings; k++) put('k');
        const char WHITE_MEN[] = "PPPPNBRQ", BLACK_MEN[] = "ppppnbrq";
        const int extra_limit = below(15) == 0 ? 17 : 16;  // sometimes one too many
        const int white_men = below(extra_limit - white_kings + 1);
        const int black_men = below(extra_limit - black_kings + 1);
        for (int i = 0; i < white_men; i++) put(WHITE_MEN[below(8)]);
        for (int i = 0; i < black_men; i++) put(BLACK_MEN[below(8)]);
        // Castling pieces at home now and then, so that rights survive.
        if (below(3) == 0 && grid[4] == 0 && white_kings == 0) grid[4] = 'K';
        if (chess960 && below(3) != 0) back_ranks(grid);
        std::string fen;
        for (int rank = 7; rank >= 0; rank--) {
            int run = 0;
            for (int file = 0; file < 8; file++) {
                const char c = grid[8 * rank + file];
                if (c == 0) {
                    run++;
                    continue;
                }
                if (run > 0) fen += static_cast<char>('0' + run);
                run = 0;
                fen += c;
            }
            if (run > 0) fen += static_cast<char>('0' + run);
            if (rank > 0) fen += '/';
        }
        return fen;
    }

    // Chess960 back ranks: each colour's king moved to a random file of its
    // back rank, with up to three rooks beside it.
    void back_ranks(char (&grid)[64]) {
        for (const char king : {'K', 'k'}) {
            const int rank = king == 'K' ? 0 : 7;
            const char rook = king == 'K' ? 'R' : 'r';
            for (char& c : grid)
                if (c == king) c = 0;
            for (int f = 0; f < 8; f++) grid[8 * rank + f] = 0;
            grid[8 * rank + below(8)] = king;
            const int rooks = below(4);
            for (int r = 0; r < rooks; r++) {
                const int s = 8 * rank + below(8);
                if (grid[s] == 0) grid[s] = rook;
            }
        }
    }

    // Up to five letters of KQkq and the file letters, any order, repeats
    // possible; or a field from the fixed list.
    std::string chess960_castling() {
        if (below(4) == 0) {
            const char* const FIELDS[] = {"KQkq", "-", "HAha", "AHah", "KQqq", "AQ", "", "Kk", "Hh", "ABab", "x"};
            return FIELDS[below(11)];
        }
        constexpr char LETTERS[] = "KQkqABCDEFGHabcdefgh";
        std::string field;
        const int count = 1 + below(5);
        for (int i = 0; i < count; i++) field += LETTERS[below(static_cast<int>(sizeof LETTERS - 1))];
        return field;
    }

    std::string fen() {
        char grid[64];
        std::string text = below(6) == 0 ? "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R" : placement(grid);
        text += below(2) ? " w " : " b ";
        const char* const CASTLING[] = {"KQkq", "-", "K", "Qk", "kq", "Kq", "", "kK", "KQkqK", "x"};
        text += chess960 ? chess960_castling() : CASTLING[below(10)];
        const char* const EN_PASSANT[] = {"-", "e3", "e6", "a3", "h6", "d4", "e9", "i3", "-"};
        text += ' ';
        text += below(4) == 0 ? std::string(1, static_cast<char>('a' + below(8))) + static_cast<char>('1' + below(8))
                              : EN_PASSANT[below(9)];
        const char* const COUNTERS[] = {"",        " 0 1",  " 5 20", " 99 80",  " 100 1",    " 101 1",
                                        " 1000 1", " 1001", " 4095", " 4096 1", " 100000 7", " 99999999999999999999 1",
                                        " -3 1",   " x",    "  7"};
        text += COUNTERS[below(15)];
        if (below(2) == 0) mutate(text);
        return text;
    }

    void mutate(std::string& text) {
        constexpr char ALPHABET[] = "pnbrqkPNBRQK0123456789/ -wbxKQkqaeh";
        const int count = 1 + below(3);
        for (int m = 0; m < count; m++) {
            const std::size_t at = static_cast<std::size_t>(below(static_cast<int>(text.size()) + 1));
            const char c = ALPHABET[below(static_cast<int>(sizeof ALPHABET - 1))];
            switch (below(4)) {
                case 0:
                    text.resize(at);
                    break;
                case 1:
                    text.insert(text.begin() + static_cast<long>(at), c);
                    break;
                case 2:
                    if (at < text.size()) text.erase(at, 1);
                    break;
                default:
                    if (at < text.size()) text[at] = c;
            }
        }
    }
};

// Runs the set-up in a child; its standard error and whether it aborted.
struct ChildResult {
    bool aborted = false;
    std::string error_text;
};

ChildResult set_up_in_child(const std::string& fen, bool chess960 = false) {
    ChildResult result;
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return result;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipe_fds[1], STDERR_FILENO);
        close(pipe_fds[0]);
        // An exact-size copy: under AddressSanitizer any read past the
        // length ends the child with a report instead of the message.
        char* text = static_cast<char*>(std::malloc(fen.empty() ? 1 : fen.size()));
        std::memcpy(text, fen.data(), fen.size());
        auto board = std::make_unique<Board>();
        board_from_fen_text(*board, text, static_cast<int>(fen.size()), chess960);
        _exit(0);
    }
    close(pipe_fds[1]);
    char chunk[256];
    ssize_t got;
    while ((got = read(pipe_fds[0], chunk, sizeof chunk)) > 0)
        result.error_text.append(chunk, static_cast<std::size_t>(got));
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.aborted = WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT;
    return result;
}

// Generated texts, read with or without the Chess960 castling field.
void check_generated_texts(bool chess960) {
    FenGenerator generator;
    generator.chess960 = chess960;
    auto board = std::make_unique<Board>();
    auto again = std::make_unique<Board>();
    int accepted = 0, rejected = 0, checked_in_children = 0, with_rights = 0;
    const int cases = case_count();
    for (int i = 0; i < cases; i++) {
        const std::string fen = generator.fen();
        const FenModel model = fen_model_read(fen, chess960);
        if (!model.accepted) {
            rejected++;
            ASSERT_GE(model.error_pos, 0);
            ASSERT_LE(model.error_pos, static_cast<int>(fen.size())) << fen;
            if (checked_in_children >= REJECTED_CHECKED_IN_CHILDREN) continue;
            checked_in_children++;
            const ChildResult child = set_up_in_child(fen, chess960);
            EXPECT_TRUE(child.aborted) << fen;
            EXPECT_EQ(child.error_text, "board_from_fen(): bad FEN (pos=" + std::to_string(model.error_pos) + ")\n")
                << fen;
            continue;
        }
        accepted++;
        if (model.castle_rights != 0) with_rights++;
        board_from_fen_text(*board, fen.data(), static_cast<int>(fen.size()), chess960);
        ASSERT_TRUE(board_is_consistent(*board)) << fen;
        ASSERT_EQ(fen_model_difference(model, *board), "") << fen;
        const std::string written = board_to_fen(*board);
        board_from_fen(*again, written.c_str(), chess960);
        ASSERT_TRUE(*again == *board) << fen << " -> " << written;
        if (chess960) {
            // The engine's own writing (X-FEN) reads back to the same board too.
            const std::string x_fen = board_to_fen(*board, 1);
            board_from_fen(*again, x_fen.c_str(), true);
            ASSERT_TRUE(*again == *board) << fen << " -> " << x_fen;
        }
    }
    // The generator must keep reaching both outcomes, or the test proves little.
    EXPECT_GT(accepted, cases / 10);
    EXPECT_GT(rejected, cases / 10);
    if (chess960) {
        EXPECT_GT(with_rights, cases / 20);
    }
    testing::Test::RecordProperty("accepted", accepted);
    testing::Test::RecordProperty("rejected", rejected);
}

TEST(FenFuzz, EveryTextIsSetUpAsPredictedOrRejectedAtItsPos) { check_generated_texts(false); }

TEST(FenFuzz, EveryChess960TextIsSetUpAsPredictedOrRejectedAtItsPos) { check_generated_texts(true); }

// Texts cut at every length: each prefix of a full FEN is either accepted or
// rejected at a pos no further than its end.
TEST(FenFuzz, EveryPrefixOfAFenEndsInsideTheText) {
    const std::string full = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 12 1";
    for (std::size_t length = 0; length <= full.size(); length++) {
        const FenModel model = fen_model_read(std::string_view(full).substr(0, length));
        if (model.accepted) {
            auto board = std::make_unique<Board>();
            board_from_fen_text(*board, full.data(), static_cast<int>(length));
            EXPECT_EQ(fen_model_difference(model, *board), "") << length;
        } else {
            EXPECT_LE(model.error_pos, static_cast<int>(length));
        }
    }
    // Every prefix that ends inside the placement is rejected at its own end,
    // read from a buffer of exactly that length.
    for (std::size_t length = 0; length < full.find(' '); length++) {
        const ChildResult child = set_up_in_child(full.substr(0, length));
        EXPECT_TRUE(child.aborted);
        EXPECT_EQ(child.error_text, "board_from_fen(): bad FEN (pos=" + std::to_string(length) + ")\n");
    }
}

}  // namespace
