// Perft against the published counts, and the agreement of the specialised
// generators and legality tests with make-and-test at every node of the trees.
#include "movegen/perft.h"

#include <algorithm>

#include "attack/attack_info.h"
#include "movegen/evasions.h"
#include "movegen/generate.h"
#include "movegen/legality.h"
#include "movegen/quiet_checks.h"
#include "testing/movegen_support.h"

namespace {

// The sanitizers and the invariant checks (every make and unmake checks the
// whole board) make each node many times slower.
#if defined(KORVEL_SANITIZED) || defined(KORVEL_ASSERT)
constexpr std::uint64_t PERFT_NODE_BUDGET = 1'000'000;
constexpr std::uint64_t CHESS960_NODE_BUDGET = 1'000'000;
constexpr int AGREEMENT_DEPTH = 2;
#else
constexpr std::uint64_t PERFT_NODE_BUDGET = 5'000'000;
// Every Chess960 start position of the suite to depth 5.
constexpr std::uint64_t CHESS960_NODE_BUDGET = 6'000'000;
constexpr int AGREEMENT_DEPTH = 3;
#endif

TEST(Perft, SuiteMatchesPublishedCounts) {
    const auto suite = read_perft_suite();
    ASSERT_GE(suite.size(), 6u);
    for (const PerftCase& c : suite) {
        auto board = board_of(c.fen.c_str());
        // A copy of the whole board, so that a make without an exact unmake anywhere in the tree
        // shows up after the counts.
        const Board before = *board;
        // counts[d - 1] belongs to depth d. The size test must come first, as it guards the index;
        // the first count above the budget ends the position.
        for (std::size_t d = 1; d <= c.counts.size() && c.counts[d - 1] <= PERFT_NODE_BUDGET; d++) {
            EXPECT_EQ(perft(*board, static_cast<int>(d)), c.counts[d - 1]) << c.fen << " depth " << d;
        }
        EXPECT_TRUE(same_board(before, *board)) << c.fen;
    }
}

// Chess960 start positions by number, random games from them and castlings
// only Chess960 has, against stockfish's counts; unmake restores each board.
TEST(Perft, Chess960SuiteMatchesStockfish) {
    const auto suite = read_perft_suite("movegen/perft960_suite.epd");
    ASSERT_GE(suite.size(), 80u);
    for (const PerftCase& c : suite) {
        auto board = board_of(c.fen.c_str(), true);
        const Board before = *board;
        for (std::size_t d = 1; d <= c.counts.size() && c.counts[d - 1] <= CHESS960_NODE_BUDGET; d++) {
            EXPECT_EQ(perft(*board, static_cast<int>(d)), c.counts[d - 1]) << c.fen << " depth " << d;
        }
        EXPECT_TRUE(same_board(before, *board)) << c.fen;
    }
}

bool king_left_attacked(Board& board, int move) {
    UndoRecord undo;
    make_move(board, undo, move);
    // make_move has passed the turn on, so board.side is now the opponent, and the exclusive or
    // with 3 gives back the side that moved.
    const int mover = board.side ^ 3;
    const bool attacked = square_is_attacked(board, board.side, king_square(board, mover));
    unmake_move(board, move, undo);
    return attacked;
}

// Whether a piece of colour other than its king attacks sq: the check a
// quiet king step can give is only ever a discovered one.
bool attacked_without_king(const Board& board, int colour, int sq) {
    // The king is the first entry of its side's run in the piece list, so starting one later
    // leaves it out; a zero ends the run.
    for (int i = board.list_start[colour] + 1; board.piece_list[i] != 0; i++) {
        const int p = board.piece_list[i];
        const int code = board.squares[p];
        const int delta = sq - p;
        // DELTA_MASK gives the piece kinds that can attack over this distance on an empty board,
        // which rejects most pieces without walking a line.
        if ((DELTA_MASK(delta) & code) == 0) continue;
        if ((code & SLIDER_FLAGS) == 0) return true;
        // A slider must also have a clear path. The walk tests for sq before it tests for an empty
        // cell, since sq itself holds the king; stopping anywhere else means a blocker.
        int c = p + DELTA_INC(delta);
        while (c != sq && board.squares[c] == EMPTY) c += DELTA_INC(delta);
        if (c == sq) return true;
    }
    return false;
}

bool checks_after(Board& board, int move, bool king_counts) {
    UndoRecord undo;
    make_move(board, undo, move);
    const int mover = board.side ^ 3;
    const int enemy_king = king_square(board, board.side);
    const bool check =
        king_counts ? square_is_attacked(board, mover, enemy_king) : attacked_without_king(board, mover, enemy_king);
    unmake_move(board, move, undo);
    return check;
}

// A Chess960 castling lands on the own rook and is no capture.
bool is_capture_or_promotion(const Board& board, int move) {
    return (board.squares[move_to_square(move)] != EMPTY && !move_is_castle(move)) || move_is_promotion(move) ||
           move_is_en_passant(move);
}

struct AgreementStats {
    std::uint64_t nodes = 0, in_check = 0, quiet_checks = 0;
};

void check_node(Board& board, const std::string& where, AgreementStats& stats) {
    stats.nodes++;
    ASSERT_TRUE(board_is_consistent(board)) << where;
    AttackInfo info;
    compute_attack_info(info, board);
    const Board before = board;

    if (info.checker_count != 0) {
        stats.in_check++;
        // The root list of a position in check: no castling, filtered by making.
        MoveList reference;
        // Both generators below append to the list, so it has to start empty.
        reference.count = 0;
        gen_piece_moves(board, reference);
        gen_en_passant(board, reference);
        filter_legal_by_making(reference, board);
        MoveList evasions;
        // With the last argument false the generator fills the list and returns false; the probe
        // below passes true, gets back whether an evasion exists, and finds its list empty.
        EXPECT_FALSE(gen_check_evasions(board, evasions, info, false)) << where;
        auto expected = list_moves(reference), actual = list_moves(evasions);
        // The evasion generator may use another order, so both sides are sorted and compared as
        // sets of moves.
        std::sort(expected.begin(), expected.end());
        std::sort(actual.begin(), actual.end());
        EXPECT_EQ(actual, expected) << where << "\nevasions: " << list_text(evasions);
        // After sorting, equal moves are neighbours. The comparison above would miss a duplicate
        // present in both lists.
        EXPECT_EQ(std::adjacent_find(actual.begin(), actual.end()), actual.end()) << where;
        MoveList probe;
        EXPECT_EQ(gen_check_evasions(board, probe, info, true), reference.count != 0) << where;
        EXPECT_EQ(probe.count, 0) << where;
        for (int i = 0; i < evasions.count; i++)
            EXPECT_EQ(gives_check(board, evasions.moves[i]), checks_after(board, evasions.moves[i], true))
                << where << " " << move_text(evasions.moves[i]);
        EXPECT_TRUE(same_board(before, board)) << where;
        return;
    }

    MoveList pseudo;
    gen_pseudo_legal(board, pseudo);
    for (int i = 0; i < pseudo.count; i++) {
        const int move = pseudo.moves[i];
        // The slow reference answer: make the move and see whether the mover's king can be taken.
        const bool legal = !king_left_attacked(board, move);
        EXPECT_EQ(pseudo_move_legal(board, move, info), legal) << where << " " << move_text(move);
        // gives_check is compared for legal moves alone; nothing is required of its answer for the
        // others.
        if (legal) {
            EXPECT_EQ(gives_check(board, move), checks_after(board, move, true)) << where << " " << move_text(move);
        }
    }

    // Captures and promotions, in the same order as in the full list.
    MoveList tactical;
    tactical.count = 0;
    gen_tactical(board, tactical);
    gen_en_passant(board, tactical);
    MoveList expected_tactical;
    expected_tactical.count = 0;
    for (int i = 0; i < pseudo.count; i++)
        if (is_capture_or_promotion(board, pseudo.moves[i])) move_list_add(expected_tactical, pseudo.moves[i]);
    // Compared as text without sorting, so a difference in order fails too.
    EXPECT_EQ(list_text(tactical), list_text(expected_tactical)) << where;

    // Quiet checks: a king step counts only through the line it uncovers.
    MoveList quiet_checks;
    gen_checking_quiets(quiet_checks, board);
    MoveList expected_checks;
    expected_checks.count = 0;
    for (int i = 0; i < pseudo.count; i++) {
        const int move = pseudo.moves[i];
        if (is_capture_or_promotion(board, move)) continue;
        // Castling is not a king step here, because the rook it brings out can give check
        // directly.
        const bool king_step = (board.squares[move_from_square(move)] & KING_FLAG) && !move_is_castle(move);
        // For a king step the king's own attack is left out, so stepping next to the enemy king is
        // not taken for a check. Legality is not tested on either side: the generator returns
        // pseudo-legal moves.
        if (checks_after(board, move, !king_step)) move_list_add(expected_checks, move);
    }
    auto expected = list_moves(expected_checks), actual = list_moves(quiet_checks);
    std::sort(expected.begin(), expected.end());
    std::sort(actual.begin(), actual.end());
    EXPECT_EQ(actual, expected) << where << "\ngenerated: " << list_text(quiet_checks)
                                << "\nexpected: " << list_text(expected_checks);
    stats.quiet_checks += quiet_checks.count;

    // Each filter works in place, so each gets its own copy of the pseudo-legal list. The text
    // comparison also requires both to keep the survivors in the same order.
    MoveList filtered = pseudo;
    filter_legal(filtered, board, info);
    MoveList by_making = pseudo;
    filter_legal_by_making(by_making, board);
    EXPECT_EQ(list_text(filtered), list_text(by_making)) << where;
    EXPECT_TRUE(same_board(before, board)) << where;
}

void walk(Board& board, int depth, const std::string& path, AgreementStats& stats) {
    check_node(board, path, stats);
    // A failed ASSERT in check_node returns from that function alone, so the failure is tested
    // here to keep the walk from going deeper.
    if (depth == 0 || ::testing::Test::HasFailure()) return;
    MoveList list;
    // The walk descends through legal moves only, although check_node also tries the illegal ones
    // at each node.
    perft_legal_moves(board, list);
    for (int i = 0; i < list.count; i++) {
        const int move = list.moves[i];
        UndoRecord undo;
        make_move(board, undo, move);
        walk(board, depth - 1, path + " " + move_text(move), stats);
        unmake_move(board, move, undo);
    }
}

TEST(Perft, GeneratorsAgreeWithMakingAtEveryNode) {
    // One set of totals runs over the whole suite, so the minimums below apply to all the trees
    // together and not to each position.
    AgreementStats stats;
    for (const PerftCase& c : read_perft_suite()) {
        auto board = board_of(c.fen.c_str());
        walk(*board, AGREEMENT_DEPTH, c.fen + " moves", stats);
        // Stops at the first position that fails, which keeps the output to one tree.
        if (HasFailure()) break;
    }
    // The trees must hold enough positions in check and quiet checks for the
    // agreement to mean something.
    EXPECT_GT(stats.in_check, 100u);
    EXPECT_GT(stats.quiet_checks, 1000u);
}

TEST(Perft, GeneratorsAgreeWithMakingAtEveryChess960Node) {
    AgreementStats stats;
    for (const PerftCase& c : read_perft_suite("movegen/perft960_suite.epd")) {
        auto board = board_of(c.fen.c_str(), true);
        walk(*board, AGREEMENT_DEPTH - 1, c.fen + " moves", stats);
        if (HasFailure()) break;
    }
    // A ply less than the standard suite: the Chess960 suite is five times as long.
    EXPECT_GT(stats.in_check, AGREEMENT_DEPTH > 2 ? 100u : 20u);
    EXPECT_GT(stats.quiet_checks, AGREEMENT_DEPTH > 2 ? 1000u : 200u);
}

}  // namespace
