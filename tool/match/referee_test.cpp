// The referee's rules on small positions, SAN both ways, and FEN writing.
#include "tool/match/referee.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/fen.h"
#include "board/move_text.h"
#include "movegen/legal_move.h"
#include "movegen/legality.h"
#include "movegen/move_list.h"
#include "shell/position.h"
#include "testing/test_environment.h"
#include "tool/match/openings.h"
#include "tool/match/san.h"

namespace {

std::unique_ptr<Referee> start(const std::string& fen) {
    auto referee = std::make_unique<Referee>();
    EXPECT_TRUE(referee_start(*referee, fen)) << fen;
    return referee;
}

// Plays the moves (all must be legal) and returns their SAN, blank-separated.
std::string play(Referee& referee, const std::string& moves) {
    std::istringstream in(moves);
    std::string token, sans;
    while (in >> token) {
        std::string san;
        EXPECT_TRUE(referee_play(referee, token, &san)) << token;
        sans += (sans.empty() ? "" : " ") + san;
    }
    return sans;
}

// The perft suite: positions rich in castling, en passant and promotions.
std::vector<std::string> suite_fens() {
    std::ifstream in(KORVEL_SOURCE_DIR "/movegen/perft_suite.epd");
    std::vector<std::string> fens;
    std::string line;
    while (std::getline(in, line))
        if (!opening_line_fen(line).empty()) fens.push_back(line.substr(0, line.find(" ;")));
    return fens;
}

TEST(Referee, GameEndsByTheRules) {
    struct Case {
        const char* fen;
        const char* moves;
        GameEnd end;
    };
    const Case cases[] = {
        // Fool's mate.
        {START_FEN, "f2f3 e7e5 g2g4 d8h4", GameEnd::CHECKMATE},
        {START_FEN, "f2f3 e7e5 g2g4", GameEnd::NONE},
        // Stalemate: Black's king has no square, nothing is attacked.
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "", GameEnd::STALEMATE},
        {"7k/8/6K1/8/8/8/8/5Q2 w - - 0 1", "f1f7", GameEnd::STALEMATE},
        // The start position a third time after two knight round trips, not
        // the second time after one.
        {START_FEN, "g1f3 g8f6 f3g1 f6g8", GameEnd::NONE},
        {START_FEN, "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8", GameEnd::REPETITION},
        // Fifty moves: the 100th ply without capture or pawn move.
        {"4k3/8/8/8/8/8/4P3/R3K3 w - - 98 80", "a1a2", GameEnd::NONE},
        {"4k3/8/8/8/8/8/4P3/R3K3 w - - 98 80", "a1a2 e8d8", GameEnd::FIFTY_MOVES},
        // ... unless that ply mates.
        {"k7/8/1K6/8/8/8/8/7R w - - 99 80", "h1h8", GameEnd::CHECKMATE},
        // Dead material: lone kings, one minor piece, bishops on one colour.
        {"8/8/4k3/8/8/3K4/8/8 w - - 0 1", "", GameEnd::INSUFFICIENT_MATERIAL},
        {"8/8/4k3/8/8/3K4/5N2/8 w - - 0 1", "", GameEnd::INSUFFICIENT_MATERIAL},
        {"8/8/4k3/8/1b6/3K4/5B2/8 w - - 0 1", "", GameEnd::INSUFFICIENT_MATERIAL},
        // ... but not opposite bishops, two knights, or a pawn.
        {"8/8/4k3/8/2b5/3K4/5B2/8 w - - 0 1", "", GameEnd::NONE},
        {"8/8/4k3/8/8/3K4/5NN1/8 w - - 0 1", "", GameEnd::NONE},
        {"8/8/4k3/8/8/3K4/5P2/8 w - - 0 1", "", GameEnd::NONE},
        // Capturing the last pawn leaves dead material.
        {"8/4k3/8/4p3/3K4/8/8/8 w - - 0 1", "", GameEnd::NONE},
        {"8/4k3/8/4p3/3K4/8/8/8 w - - 0 1", "d4e5", GameEnd::INSUFFICIENT_MATERIAL},
    };
    for (const Case& c : cases) {
        auto referee = start(c.fen);
        play(*referee, c.moves);
        EXPECT_EQ(referee_end(*referee), c.end) << c.fen << " moves " << c.moves;
    }
}

TEST(Referee, RefusesIllegalAndMalformedMoves) {
    struct Case {
        const char* fen;
        const char* token;
    };
    const Case cases[] = {
        {START_FEN, "e2e5"},   // too far
        {START_FEN, "e1g1"},   // castling through pieces
        {START_FEN, "e7e5"},   // the opponent's pawn
        {START_FEN, "E2E4"},   // upper case
        {START_FEN, "e2e4 "},  // trailing blank
        {START_FEN, "e2"},
        {START_FEN, "e2e4e5"},
        {START_FEN, "0000"},
        {START_FEN, "(none)"},
        {START_FEN, ""},
        {"8/4P3/8/8/8/2k5/8/4K3 w - - 0 1", "e7e8"},   // promotion without its piece
        {"8/4P3/8/8/8/2k5/8/4K3 w - - 0 1", "e7e8Q"},  // ... or in upper case
        {"8/4P3/8/8/8/2k5/8/4K3 w - - 0 1", "e7e8k"},
        {"4k3/8/8/8/8/8/8/r3K2R w K - 0 1", "e1g1"},  // castling out of check
        {"4k3/8/8/8/8/8/3q4/4K3 w - - 0 1", "e1e2"},  // into check
    };
    for (const Case& c : cases) {
        auto referee = start(c.fen);
        const std::string before = board_to_fen(referee->board, referee->fullmove);
        const std::string command = referee->position_command;
        EXPECT_FALSE(referee_play(*referee, c.token, nullptr)) << c.fen << " " << c.token;
        EXPECT_EQ(board_to_fen(referee->board, referee->fullmove), before);
        EXPECT_EQ(referee->position_command, command);
        EXPECT_TRUE(referee->moves.empty());
    }
    // The legal ones next to them are accepted.
    auto promotion = start("8/4P3/8/8/8/2k5/8/4K3 w - - 0 1");
    EXPECT_EQ(play(*promotion, "e7e8q"), "e8=Q");
    EXPECT_EQ(promotion->position_command, "position fen 8/4P3/8/8/8/2k5/8/4K3 w - - 0 1 moves e7e8q");
}

TEST(Referee, PlayableFenCheck) {
    EXPECT_TRUE(fen_is_playable(START_FEN));
    EXPECT_TRUE(fen_is_playable("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3"));
    for (const char* bad : {
             "", "8/8/8/8/8/8/8/8 w - - 0 1",                            // no kings
             "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1",  // short rank
             "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w",
             "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w qK - 0 1",  // rights out of order
             "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e9 0 1",
             "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - x 1",
             "4k3/8/8/8/8/8/4R3/4K3 w - - 0 1",  // the side that just moved is in check
         })
        EXPECT_FALSE(fen_is_playable(bad)) << bad;
}

TEST(San, NotationOfSpecialMoves) {
    struct Case {
        const char* fen;
        const char* move;
        const char* san;
    };
    const Case cases[] = {
        {START_FEN, "g1f3", "Nf3"},
        {START_FEN, "e2e4", "e4"},
        // Knights on b1 and f3 reach d2: by file; rooks on one file: by rank.
        {"4k3/8/8/8/8/5N2/8/RN2K3 w - - 0 1", "b1d2", "Nbd2"},
        {"4k3/8/8/8/R7/8/8/R3K3 w - - 0 1", "a1a2", "R1a2"},
        // Three queens reach d2: file and rank both needed for one of them.
        {"k7/8/8/8/8/2Q1Q3/8/2Q1K3 w - - 0 1", "c3d2", "Qc3d2"},
        // A pinned rival does not call for a disambiguation.
        {"4k3/8/8/8/8/8/4N3/1N2K3 w - - 0 1", "b1c3", "Nbc3"},
        {"4k3/4r3/8/8/8/8/4N3/1N2K3 w - - 0 1", "b1c3", "Nc3"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "O-O"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "O-O-O"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},
        {"3rk3/2P5/8/8/8/8/8/4K3 w - - 0 1", "c7d8n", "cxd8=N"},
        {"4k3/2P5/8/8/8/8/8/4K3 w - - 0 1", "c7c8q", "c8=Q+"},
        {"7k/8/6K1/8/8/8/8/R7 w - - 0 1", "a1a8", "Ra8#"},
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", "O-O+"},
    };
    for (const Case& c : cases) {
        auto board = std::make_unique<Board>();
        board_from_fen(*board, c.fen);
        const int move = move_from_text(c.move, *board);
        ASSERT_TRUE(move_is_legal(*board, move)) << c.fen << " " << c.move;
        EXPECT_EQ(move_to_san(*board, move), c.san) << c.fen;
        EXPECT_EQ(move_from_san(*board, c.san), move) << c.san;
    }
}

TEST(San, EveryLegalMoveHasOneSanThatReadsBack) {
    std::vector<std::string> fens = suite_fens();
    ASSERT_GE(fens.size(), 10u);
    for (const std::string& fen : fens) {
        auto board = std::make_unique<Board>();
        board_from_fen(*board, fen.c_str());
        const std::string before = board_to_fen(*board, 1);
        MoveList legal;
        gen_legal_moves(*board, legal);
        std::set<std::string> seen;
        for (int i = 0; i < legal.count; i++) {
            const std::string san = move_to_san(*board, legal.moves[i]);
            EXPECT_TRUE(seen.insert(san).second) << fen << ": two moves read " << san;
            EXPECT_EQ(move_from_san(*board, san), legal.moves[i]) << fen << " " << san;
            // Coordinate text is read as well, and the board is left as it was.
            char text[8];
            move_to_text(legal.moves[i], text, sizeof text);
            EXPECT_EQ(move_from_san(*board, text), legal.moves[i]);
        }
        EXPECT_EQ(board_to_fen(*board, 1), before);
        for (const char* junk : {"", "+", "Nf9", "Kxe9", "O-O-O-O", "e2e4e5", "Zz"})
            EXPECT_EQ(move_from_san(*board, junk), MOVE_NONE) << fen << " " << junk;
    }
}

TEST(FenWrite, ReadsBackToTheSameBoard) {
    std::vector<std::string> fens = suite_fens();
    fens.push_back("rnbqkbnr/pppp1ppp/8/8/3pP3/8/PPP2PPP/RNBQKBNR b KQkq e3 0 3");
    fens.push_back("r3k3/8/8/8/8/8/8/4K2R w Kq - 37 91");
    for (const std::string& fen : fens) {
        auto board = std::make_unique<Board>();
        board_from_fen(*board, fen.c_str());
        const std::string written = board_to_fen(*board, 7);
        auto again = std::make_unique<Board>();
        board_from_fen(*again, written.c_str());
        EXPECT_TRUE(*board == *again) << fen << " -> " << written;
    }
    auto board = std::make_unique<Board>();
    board_from_fen(*board, "rnbqkbnr/pppp1ppp/8/8/3pP3/8/PPP2PPP/RNBQKBNR b KQkq e3 0 3");
    EXPECT_EQ(board_to_fen(*board, 3), "rnbqkbnr/pppp1ppp/8/8/3pP3/8/PPP2PPP/RNBQKBNR b KQkq e3 0 3");
    board_from_fen(*board, "r3k3/8/8/8/8/8/8/4K2R w Kq - 37 91");
    EXPECT_EQ(board_to_fen(*board, 91), "r3k3/8/8/8/8/8/8/4K2R w Kq - 37 91");
}

TEST(Openings, RepositorySetIsLegalDistinctAndBalancedLooking) {
    std::vector<std::string> fens;
    std::string error;
    ASSERT_TRUE(load_openings(KORVEL_SOURCE_DIR "/tool/data/openings.epd", fens, &error)) << error;
    EXPECT_GE(fens.size(), 300u);
    std::set<std::string> placements;
    auto value = [](char c) {
        switch (std::tolower(static_cast<unsigned char>(c))) {
            case 'p':
                return 1;
            case 'n':
            case 'b':
                return 3;
            case 'r':
                return 5;
            case 'q':
                return 9;
        }
        return 0;
    };
    for (const std::string& fen : fens) {
        auto referee = start(fen);
        EXPECT_TRUE(placements.insert(fen.substr(0, fen.find(' ', fen.find(' ') + 1))).second) << "twice: " << fen;
        EXPECT_EQ(referee_end(*referee), GameEnd::NONE) << fen;
        EXPECT_FALSE(side_in_check(referee->board)) << fen;
        // Early openings: nearly all the material on the board and no side
        // more than a pawn's worth ahead.
        int material[2] = {0, 0}, pieces = 0;
        for (char c : fen.substr(0, fen.find(' '))) {
            if (!std::isalpha(static_cast<unsigned char>(c))) continue;
            pieces++;
            material[std::isupper(static_cast<unsigned char>(c)) ? 1 : 0] += value(c);
        }
        EXPECT_GE(pieces, 28) << fen;
        EXPECT_LE(std::abs(material[0] - material[1]), 1) << fen;
    }
}

// The standard numbering: 518 is chess, the first and last as published;
// every number a different legal start with bishops on both colours and the
// king between its rooks, all four rights held under the Chess960 rules.
TEST(Openings, Chess960StartPositionsByNumber) {
    EXPECT_EQ(chess960_start_fen(518), START_FEN);
    EXPECT_EQ(chess960_start_fen(0), "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1");
    EXPECT_EQ(chess960_start_fen(959), "rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w KQkq - 0 1");
    std::set<std::string> seen;
    auto board = std::make_unique<Board>();
    for (int n = 0; n < CHESS960_POSITIONS; n++) {
        const std::string fen = chess960_start_fen(n);
        seen.insert(fen);
        ASSERT_TRUE(fen_is_playable(fen, true)) << fen;
        board_from_fen(*board, fen.c_str(), true);
        EXPECT_EQ(board->castle_rights, 15) << fen;
        const std::string rank = fen.substr(fen.rfind('/') + 1, 8);
        EXPECT_EQ((rank.find('B') + rank.rfind('B')) % 2, 1u) << fen;
        EXPECT_TRUE(rank.find('R') < rank.find('K') && rank.find('K') < rank.rfind('R')) << fen;
    }
    EXPECT_EQ(seen.size(), 960u);
    // Standard reading still refuses a Shredder field, the Chess960 reading takes it.
    EXPECT_FALSE(fen_is_playable("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1"));
    EXPECT_TRUE(fen_is_playable("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", true));
}

TEST(Openings, LineFormats) {
    EXPECT_EQ(opening_line_fen("# a comment"), "");
    EXPECT_EQ(opening_line_fen("   "), "");
    EXPECT_EQ(opening_line_fen(std::string(START_FEN) + " ; e2e4 ; +20"), START_FEN);
    EXPECT_EQ(opening_line_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm e4; id \"x\";"), START_FEN);
    std::vector<std::string> fens;
    std::string error;
    EXPECT_FALSE(load_openings("/nonexistent/openings.epd", fens, &error));
}

}  // namespace
