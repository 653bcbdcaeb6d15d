// make_move / unmake_move and the null pair: incremental keys and sums against
// the from-scratch ones, the invariants, exact restoration, and the cases of
// each move kind.
#include "board/make_move.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <random>
#include <vector>

#include "attack/attack_tables.h"
#include "board/board.h"
#include "board/fen.h"
#include "board/keys.h"
#include "movegen/generate.h"
#include "movegen/move_list.h"
#include "testing/board_support.h"
#include "testing/test_environment.h"

namespace {

std::vector<int> run_of(const Board& b, int colour) {
    return std::vector<int>(b.piece_list + b.list_start[colour], b.piece_list + b.list_end[colour]);
}

// Everything make_move may write, up to and including the history slot it
// fills: the record before key_history, then the valid keys and that slot.
std::size_t touched_bytes(const Board& b) {
    return offsetof(Board, key_history) + sizeof(std::uint64_t) * (b.history_size + 1);
}

bool mover_king_safe(const Board& b) {
    const int mover = b.side ^ 3;
    return !square_is_attacked(b, b.side, king_square(b, mover));
}

bool in_check(const Board& b) { return square_is_attacked(b, b.side ^ 3, king_square(b, b.side)); }

struct PairStats {
    long pairs = 0;
    long failures = 0;
};

// Makes the move, checks the record (its key the one key_after predicted),
// unmakes it and compares byte for byte everything but the history slot the
// move wrote.
void check_pair(Board& b, int move, PairStats& stats, bool whole_record) {
    static Board before;
    const std::size_t n = whole_record ? sizeof(Board) : touched_bytes(b);
    const int slot = b.history_size;
    std::memcpy(static_cast<void*>(&before), &b, n);
    const std::uint64_t predicted = key_after(b, move);
    UndoRecord undo;
    make_move(b, undo, move);
    stats.pairs++;
    bool ok =
        board_is_consistent(b) && b.history_size == slot + 1 && b.key_history[slot] == before.key && b.key == predicted;
    unmake_move(b, move, undo);
    b.key_history[slot] = before.key_history[slot];
    ok = ok && std::memcmp(&before, &b, n) == 0;
    if (!ok) {
        stats.failures++;
        ADD_FAILURE() << "move " << std::hex << move << " key " << b.key;
    }
}

void check_null_pair(Board& b, PairStats& stats) {
    static Board before;
    const std::size_t n = touched_bytes(b);
    const int slot = b.history_size;
    std::memcpy(static_cast<void*>(&before), &b, n);
    UndoRecord undo;
    make_null_move(b, undo);
    stats.pairs++;
    bool ok = board_is_consistent(b) && b.fifty_count == 0 && b.ep_square == 0 && b.side == (before.side ^ 3) &&
              b.castle_rights == before.castle_rights && b.key_history[slot] == before.key;
    unmake_null_move(b, undo);
    b.key_history[slot] = before.key_history[slot];
    ok = ok && std::memcmp(&before, &b, n) == 0;
    if (!ok) {
        stats.failures++;
        ADD_FAILURE() << "null move, key " << std::hex << b.key;
    }
}

// Every pseudo-legal move at every node is checked as a pair; the walk goes
// on through the legal ones. Returns the legal leaf count.
long walk(Board& b, int depth, PairStats& stats, bool whole_record) {
    MoveList list;
    gen_pseudo_legal(b, list);
    check_null_pair(b, stats);
    long leaves = 0;
    const bool checked = in_check(b);
    for (int i = 0; i < list.count && stats.failures < 5; i++) {
        const int move = list.moves[i];
        check_pair(b, move, stats, whole_record);
        UndoRecord undo;
        make_move(b, undo, move);
        if (mover_king_safe(b) && !(checked && move_is_castle(move)))
            leaves += depth <= 1 ? 1 : walk(b, depth - 1, stats, false);
        unmake_move(b, move, undo);
    }
    return leaves;
}

std::vector<int> legal_moves(Board& b) {
    MoveList list;
    gen_pseudo_legal(b, list);
    std::vector<int> out;
    const bool checked = in_check(b);
    for (int i = 0; i < list.count; i++) {
        if (checked && move_is_castle(list.moves[i])) continue;  // the generator leaves this to its caller
        UndoRecord undo;
        make_move(b, undo, list.moves[i]);
        if (mover_king_safe(b)) out.push_back(list.moves[i]);
        unmake_move(b, list.moves[i], undo);
    }
    return out;
}

Board board;

#ifdef KORVEL_SANITIZED
constexpr int WALK_DEPTH = 2;
constexpr int PLAYOUTS = 12;
#else
constexpr int WALK_DEPTH = 3;
constexpr int PLAYOUTS = 150;
#endif
constexpr int PLAYOUT_PLIES = 300;

// Positions with every kind of move: castling both ways with attacked and
// blocked squares, en passant (one with a pinned capturer), promotions with
// and without capture, checks, and bare endings. Leaf counts at depth 2 and 3
// are the published perft numbers.
const struct {
    const char* fen;
    long leaves[2];
} WALK_POSITIONS[] = {
    {START_FEN, {400, 8902}},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", {2039, 97862}},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", {191, 2812}},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", {264, 9467}},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", {1486, 62379}},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", {2079, 89890}},
    {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", {0, 0}},
    {"8/8/3k4/8/2pP4/8/B7/4K3 b - d3 0 1", {0, 0}},
    {"4k3/1P6/8/8/8/8/6p1/4K2R w K - 0 1", {0, 0}},
    {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", {0, 0}},
    {"4k3/8/8/8/8/8/8/4K3 w - - 250 300", {0, 0}},
};

}  // namespace

TEST(MakeMove, PairsRestoreTheRecordOverWalks) {
    for (const auto& p : WALK_POSITIONS) {
        board_from_fen(board, p.fen);
        PairStats stats;
        const long leaves = walk(board, WALK_DEPTH, stats, true);
        EXPECT_EQ(stats.failures, 0) << p.fen;
        EXPECT_GT(stats.pairs, 0) << p.fen;
        if (p.leaves[WALK_DEPTH - 2] != 0) {
            EXPECT_EQ(leaves, p.leaves[WALK_DEPTH - 2]) << p.fen;
        }
    }
}

// Random games from the walk positions: after every ply the record is
// consistent and every move from it makes and unmakes exactly; at the end the
// whole game is taken back and the record equals the start, bytes and all.
TEST(MakeMove, RandomPlayoutsUnwindToTheStart) {
    std::mt19937 random(20240611);
    static Board start;
    PairStats stats;
    for (int game = 0; game < PLAYOUTS && stats.failures == 0; game++) {
        const auto& p = WALK_POSITIONS[game % std::size(WALK_POSITIONS)];
        board_from_fen(board, p.fen);
        std::memcpy(static_cast<void*>(&start), &board, sizeof(Board));
        std::vector<std::pair<int, UndoRecord>> played;
        for (int ply = 0; ply < PLAYOUT_PLIES; ply++) {
            const std::vector<int> moves = legal_moves(board);
            if (moves.empty()) break;
            for (int m : moves) check_pair(board, m, stats, false);
            check_null_pair(board, stats);
            const int move = moves[random() % moves.size()];
            UndoRecord undo;
            make_move(board, undo, move);
            played.push_back({move, undo});
            ASSERT_TRUE(board_is_consistent(board)) << p.fen << " ply " << ply;
        }
        for (auto it = played.rbegin(); it != played.rend(); ++it) unmake_move(board, it->first, it->second);
        // The played moves wrote their slots, and the moves tried at the last
        // position wrote the one after them.
        const int written = static_cast<int>(played.size()) + 1;
        for (int i = 0; i < written; i++)
            board.key_history[start.history_size + i] = start.key_history[start.history_size + i];
        const auto* a = reinterpret_cast<const unsigned char*>(&start);
        const auto* b = reinterpret_cast<const unsigned char*>(&board);
        std::size_t first = 0;
        while (first < sizeof(Board) && a[first] == b[first]) first++;
        EXPECT_EQ(first, sizeof(Board)) << p.fen << " game " << game << " plies " << played.size();
    }
    EXPECT_EQ(stats.failures, 0);
}

TEST(MakeMove, DoubleStepFromTheStart) {
    board_from_fen(board, START_FEN);
    const std::uint64_t start_key = board.key;
    UndoRecord undo;
    make_move(board, undo, mv("e2", "e4", MOVE_DOUBLE_STEP));
    EXPECT_EQ(board.key, 0x823C9B50FD114196ULL);
    EXPECT_EQ(board.ep_square, 0);  // no black pawn on d4 or f4
    EXPECT_EQ(board.fifty_count, 0);
    EXPECT_EQ(board.history_size, 1);
    EXPECT_EQ(board.key_history[0], start_key);
    const std::vector<int> white = {sq("e1"), sq("a1"), sq("b1"), sq("c1"), sq("d1"), sq("f1"), sq("g1"), sq("h1"),
                                    sq("a2"), sq("b2"), sq("c2"), sq("d2"), sq("e4"), sq("f2"), sq("g2"), sq("h2")};
    EXPECT_EQ(run_of(board, WHITE), white);
}

TEST(MakeMove, EnPassantSquareIsSetOnlyBesideAnEnemyPawn) {
    board_from_fen(board, "4k3/8/8/8/3p4/8/4P3/4K3 w - - 3 1");
    UndoRecord undo, undo2, undo3;
    make_move(board, undo, mv("e2", "e4", MOVE_DOUBLE_STEP));
    EXPECT_EQ(board.ep_square, sq("e3"));
    EXPECT_EQ(board.key, compute_key(board));
    EXPECT_EQ(board.fifty_count, 0);
    // Any next move clears it again.
    make_move(board, undo2, mv("e8", "d8"));
    EXPECT_EQ(board.ep_square, 0);
    EXPECT_EQ(board.key, compute_key(board));
    unmake_move(board, mv("e8", "d8"), undo2);

    // The capture removes the pawn behind the destination.
    const int ep = mv("d4", "e3", MOVE_EN_PASSANT);
    make_move(board, undo3, ep);
    EXPECT_EQ(undo3.captured, 1);
    EXPECT_EQ(undo3.capture_square, sq("e4"));
    EXPECT_EQ(undo3.captured_piece, WHITE_PAWN);
    EXPECT_EQ(board.squares[sq("e4")], EMPTY);
    EXPECT_EQ(board.squares[sq("e3")], BLACK_PAWN);
    EXPECT_EQ(board.piece_count[INDEX_WHITE_PAWN], 0);
    EXPECT_TRUE(board_is_consistent(board));
    unmake_move(board, ep, undo3);
    EXPECT_TRUE(board_is_consistent(board));
    EXPECT_EQ(board.squares[sq("e4")], WHITE_PAWN);

    // A double step with no enemy pawn beside it sets nothing.
    board_from_fen(board, "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    make_move(board, undo, mv("e2", "e4", MOVE_DOUBLE_STEP));
    EXPECT_EQ(board.ep_square, 0);
}

TEST(MakeMove, CastlingRightsFollowTheMasks) {
    const struct {
        const char* fen;
        const char* from;
        const char* to;
        int flags;
        int rights;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/6B1/R3K2R w KQkq - 0 1", "g2", "h3", 0, 15},
        {"r3k2r/6B1/8/8/8/8/8/R3K2R w KQkq - 0 1", "g7", "h8", 0, 15 & ~CASTLE_BLACK_SHORT},  // capture on h8
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1", "a8", 0, CASTLE_WHITE_SHORT | CASTLE_BLACK_SHORT},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1", "g1", MOVE_CASTLE, CASTLE_BLACK_SHORT | CASTLE_BLACK_LONG},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8", "c8", MOVE_CASTLE, CASTLE_WHITE_SHORT | CASTLE_WHITE_LONG},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "h8", "h1", 0, CASTLE_WHITE_LONG | CASTLE_BLACK_LONG},
    };
    for (const auto& c : cases) {
        board_from_fen(board, c.fen);
        UndoRecord undo;
        make_move(board, undo, mv(c.from, c.to, c.flags));
        EXPECT_EQ(board.castle_rights, c.rights) << c.fen << " " << c.from << c.to;
        EXPECT_TRUE(board_is_consistent(board)) << c.fen << " " << c.from << c.to;
    }
    board_from_fen(board, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    UndoRecord undo;
    make_move(board, undo, mv("e1", "c1", MOVE_CASTLE));
    EXPECT_EQ(board.squares[sq("d1")], WHITE_ROOK);
    EXPECT_EQ(board.squares[sq("a1")], EMPTY);
    EXPECT_EQ(board.squares[sq("c1")], WHITE_KING);
}

// b7xa8=Q: the captured rook leaves first (the run's last entry fills its
// hole), then the pawn; the queen takes the pawn's list position.
TEST(MakeMove, CapturingPromotionKeepsListPositions) {
    board_from_fen(board, "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    const std::vector<int> white_before = run_of(board, WHITE);
    const std::vector<int> black_before = run_of(board, BLACK);
    const int pawn_index = board.list_index[sq("b7")];
    const int move = mv("b7", "a8", MOVE_PROMOTE_QUEEN);
    UndoRecord undo;
    make_move(board, undo, move);
    EXPECT_EQ(board.squares[sq("a8")], WHITE_QUEEN);
    EXPECT_EQ(board.list_index[sq("a8")], pawn_index);
    EXPECT_EQ(undo.captured_piece, BLACK_ROOK);
    EXPECT_EQ(undo.capture_square, sq("a8"));
    EXPECT_EQ(board.piece_count[INDEX_WHITE_QUEEN], 1);
    EXPECT_EQ(board.piece_count[INDEX_WHITE_PAWN], 0);
    EXPECT_EQ(board.piece_count[INDEX_BLACK_ROOK], 0);
    EXPECT_EQ(board.castle_rights, 0);
    EXPECT_EQ(board.fifty_count, 0);
    EXPECT_TRUE(board_is_consistent(board));
    unmake_move(board, move, undo);
    EXPECT_EQ(run_of(board, WHITE), white_before);
    EXPECT_EQ(run_of(board, BLACK), black_before);
    EXPECT_EQ(board.squares[sq("b7")], WHITE_PAWN);
    EXPECT_EQ(board.squares[sq("a8")], BLACK_ROOK);
}

// The removed entry is replaced by the run's last one; unmake puts it back.
TEST(MakeMove, CaptureReordersTheVictimsRun) {
    board_from_fen(board, "4k3/1p4pp/8/8/8/8/8/1R2K3 w - - 0 1");
    // black run: e8, b7, g7, h7
    const int move = mv("b1", "b7");
    UndoRecord undo;
    make_move(board, undo, move);
    EXPECT_EQ(run_of(board, BLACK), (std::vector<int>{sq("e8"), sq("h7"), sq("g7")}));
    EXPECT_EQ(undo.capture_index, BLACK_LIST_START + 1);
    unmake_move(board, move, undo);
    EXPECT_EQ(run_of(board, BLACK), (std::vector<int>{sq("e8"), sq("b7"), sq("g7"), sq("h7")}));
}

// Counters the undo record once could not hold (a byte) survive the pair.
TEST(MakeMove, LargeHalfMoveCounterSurvivesThePair) {
    board_from_fen(board, "4k3/8/8/8/8/8/8/4K2R w - - 999 500");
    for (int count : {999, 300, 256}) {
        board.fifty_count = count;
        UndoRecord undo;
        make_move(board, undo, mv("h1", "h5"));
        EXPECT_EQ(board.fifty_count, count + 1);
        unmake_move(board, mv("h1", "h5"), undo);
        EXPECT_EQ(board.fifty_count, count);
        make_null_move(board, undo);
        EXPECT_EQ(board.fifty_count, 0);
        unmake_null_move(board, undo);
        EXPECT_EQ(board.fifty_count, count);
    }
}
