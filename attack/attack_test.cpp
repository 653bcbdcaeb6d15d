// The square-difference tables, the two attack queries, and the check and pin
// information.
#include <algorithm>
#include <cstdlib>

#include "attack/attack_info.h"
#include "attack/see.h"
#include "board/fen.h"
#include "movegen/legal_move.h"
#include "testing/movegen_support.h"

namespace {

// Differences are target minus attacker, with 16 to a row and 1 to a column. 33 is two rows and
// one column, which only a knight covers; 32 is two rows straight, beyond the king's reach, so
// only the rook flag remains.
TEST(AttackTables, SpotValues) {
    EXPECT_EQ(DELTA_MASK(16), ROOK_FLAG | KING_FLAG);
    EXPECT_EQ(DELTA_MASK(17), BISHOP_FLAG | KING_FLAG | WHITE_PAWN_FLAG);
    EXPECT_EQ(DELTA_MASK(-15), BISHOP_FLAG | KING_FLAG | BLACK_PAWN_FLAG);
    EXPECT_EQ(DELTA_MASK(33), KNIGHT_FLAG);
    EXPECT_EQ(DELTA_MASK(18), KNIGHT_FLAG);
    EXPECT_EQ(DELTA_MASK(32), ROOK_FLAG);
    EXPECT_EQ(DELTA_MASK(0), 0);
    EXPECT_EQ(DELTA_SLIDERS(17), BISHOP_FLAG);
    EXPECT_EQ(DELTA_SLIDERS(-1), ROOK_FLAG);
    EXPECT_EQ(DELTA_SLIDERS(33), 0);
    // -119 is seven steps of -17, the longest diagonal, and must still give the unit step. 14 is
    // one row up and two columns back, a knight jump, so no line joins the squares and the step is
    // 0.
    EXPECT_EQ(DELTA_INC(-119), -17);
    EXPECT_EQ(DELTA_INC(7), 1);
    EXPECT_EQ(DELTA_INC(14), 0);
    EXPECT_EQ(DELTA_INC(0), 0);
    EXPECT_EQ(DELTA_INC(112), 16);
}

// Every pair of playing squares: the tables agree with a direct geometric
// description of the lines and jumps between them.
TEST(AttackTables, AgreeWithGeometryForEveryPair) {
    for (int a = 0; a < 64; a++) {
        for (int b = 0; b < 64; b++) {
            const int df = (b & 7) - (a & 7), dr = (b >> 3) - (a >> 3);
            const int delta = SQUARE_FROM_64[b] - SQUARE_FROM_64[a];
            const bool straight = a != b && (df == 0 || dr == 0);
            const bool diagonal = a != b && (df == dr || df == -dr);
            const bool knight = df * df + dr * dr == 5;
            const bool adjacent = a != b && df * df <= 1 && dr * dr <= 1;
            EXPECT_EQ((DELTA_MASK(delta) & ROOK_FLAG) != 0, straight);
            EXPECT_EQ((DELTA_MASK(delta) & BISHOP_FLAG) != 0, diagonal);
            EXPECT_EQ((DELTA_MASK(delta) & KNIGHT_FLAG) != 0, knight);
            EXPECT_EQ((DELTA_MASK(delta) & KING_FLAG) != 0, adjacent);
            EXPECT_EQ((DELTA_MASK(delta) & WHITE_PAWN_FLAG) != 0, dr == 1 && df * df == 1);
            EXPECT_EQ((DELTA_MASK(delta) & BLACK_PAWN_FLAG) != 0, dr == -1 && df * df == 1);
            if (straight || diagonal) {
                const int n = std::max(std::abs(df), std::abs(dr));
                // The unit step times the number of steps must give back the difference: a1 to d4
                // has df and dr of 3, so delta is 51 and the step 17.
                EXPECT_EQ(DELTA_INC(delta) * n, delta);
            } else {
                EXPECT_EQ(DELTA_INC(delta), 0);
            }
        }
    }
}

// square_at takes column and row from 0, so (4, 2) is e3. What stands on the square does not
// matter: d1 counts as attacked by its own side, while a king does not attack the cell it stands
// on.
TEST(AttackQueries, SquareIsAttacked) {
    struct Case {
        const char* fen;
        int colour;
        int square;
        bool attacked;
    };
    const Case cases[] = {
        {START_FEN, WHITE, square_at(4, 2), true},                           // e3 by the d2 and f2 pawns
        {START_FEN, WHITE, square_at(4, 3), false},                          // e4
        {START_FEN, BLACK, square_at(5, 5), true},                           // f6 by the g8 knight
        {START_FEN, WHITE, square_at(3, 0), true},                           // d1 by its neighbours
        {"4k3/8/8/8/p7/8/8/R3K3 w - - 0 1", WHITE, square_at(0, 3), true},   // a4, the pawn itself
        {"4k3/8/8/8/p7/8/8/R3K3 w - - 0 1", WHITE, square_at(0, 4), false},  // a5, behind it
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", BLACK, square_at(4, 6), true},     // the king
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", BLACK, square_at(4, 7), false},    // its own square
        {"4k3/8/8/8/8/8/1p6/4K3 w - - 0 1", BLACK, square_at(0, 0), true},   // black pawn attacks a1
        {"4k3/8/8/8/8/8/1p6/4K3 w - - 0 1", BLACK, square_at(0, 2), false},  // not a3
        {"4k3/8/8/8/8/8/1P6/4K3 w - - 0 1", WHITE, square_at(2, 2), true},   // white pawn attacks c3
        {"4k3/8/8/8/8/8/1P6/4K3 w - - 0 1", WHITE, square_at(2, 0), false},  // not c1
    };
    for (const Case& c : cases) {
        auto board = board_of(c.fen);
        EXPECT_EQ(square_is_attacked(*board, c.colour, c.square), c.attacked) << c.fen << " " << c.square;
    }
}

// The queries look only at pieces that can reach the square; a walk over the
// whole run is the reference. Over random games every cell and colour must
// agree, and the attacker lists must come out in run order.
bool reference_attacked(const Board& board, int colour, int sq) {
    for (const std::uint8_t* run = board.piece_list + board.list_start[colour]; *run != 0; run++) {
        const int p = *run, code = board.squares[p];
        if ((DELTA_MASK(sq - p) & code) == 0) continue;
        // Once the mask matches, a king, knight or pawn needs no clear path; only a slider goes on
        // to the walk below.
        if ((code & SLIDER_FLAGS) == 0) return true;
        // The walk starts one step off the slider and stops at sq or at the first piece. The mask
        // has already put sq on this line, so it is met before the border. A rook on a1 aimed at
        // a4 has a difference of 48: it starts on a2 and takes two more steps of 16.
        int c = p + DELTA_INC(sq - p);
        while (c != sq && board.squares[c] == EMPTY) c += DELTA_INC(sq - p);
        if (c == sq) return true;
    }
    return false;
}

std::vector<int> reference_attackers(const Board& board, int colour, int sq) {
    std::vector<int> out;
    for (const std::uint8_t* run = board.piece_list + board.list_start[colour]; *run != 0; run++) {
        const int p = *run;
        if ((DELTA_MASK(sq - p) & board.squares[p]) == 0) continue;
        // For a knight the step is 0 and c stays on p. The value matters only for sliders; the
        // last test lets other attackers through without it.
        int c = p + DELTA_INC(sq - p);
        if (board.squares[p] & SLIDER_FLAGS)
            while (c != sq && board.squares[c] == EMPTY) c += DELTA_INC(sq - p);
        if (!(board.squares[p] & SLIDER_FLAGS) || c == sq) out.push_back(p);
    }
    return out;
}

TEST(AttackQueries, AgreeWithWholeRunWalkOverRandomGames) {
    const char* starts[] = {START_FEN, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                            "n1n1k1n1/1P1P1P1P/8/8/8/8/1p1p1p1p/N1N1K1N1 w - - 0 1"};
#ifdef KORVEL_SANITIZED
    // Each position is checked for 128 pairs of square and colour, so 3 starts with 4 games of 120
    // plies give at most 184320 pairs, against 1382400 with 30 games.
    constexpr int GAMES = 4;
#else
    constexpr int GAMES = 30;
#endif
    constexpr int MAX_PLIES = 120;
    std::srand(7);
    for (const char* fen : starts) {
        for (int game = 0; game < GAMES; game++) {
            auto board = board_of(fen);
            for (int ply = 0; ply < MAX_PLIES; ply++) {
                for (int s = 0; s < 64; s++) {
                    const int sq = SQUARE_FROM_64[s];
                    for (int colour : {BLACK, WHITE}) {
                        ASSERT_EQ(square_is_attacked(*board, colour, sq), reference_attacked(*board, colour, sq))
                            << fen << " ply " << ply << " square " << sq;
                        AttackerList list;
                        collect_attackers(*board, colour, sq, list);
                        // The vectors are compared in order, because pop_least_valuable keeps the
                        // first of equal attackers and so the order can decide which one captures
                        // first.
                        ASSERT_EQ(std::vector<int>(list.squares, list.squares + list.count),
                                  reference_attackers(*board, colour, sq))
                            << fen << " ply " << ply << " square " << sq;
                    }
                }
                MoveList moves;
                gen_legal_moves(*board, moves);
                // Checkmate or stalemate ends the game, and leaving here also keeps the modulo
                // below from dividing by 0.
                if (moves.count == 0) break;
                UndoRecord undo;
                make_move(*board, undo, moves.moves[std::rand() % moves.count]);
            }
        }
    }
}

// The board's own test of the position it refuses (the side that has just
// moved in check) must agree with the attack query, on random placements that
// no game reaches as well as on quiet ones.
TEST(AttackQueries, WaitingKingTestAgreesWithSquareIsAttacked) {
    std::uint64_t state = 0x9e3779b97f4a7c15ULL;
    auto next = [&state](int n) {
        // The product wraps modulo 2 to the 64th, which gives the low bits short periods, so the
        // number is drawn from the top 31 bits.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(n));
    };
    auto board = std::make_unique<Board>();
    int checked = 0;
    constexpr int PLACEMENTS = 20000;
    for (int n = 0; n < PLACEMENTS; n++) {
        board_empty(*board);
        board->squares[SQUARE_FROM_64[next(64)]] = WHITE_KING;
        int black_king;
        // Draws again until the cell is free, so the white king is not overwritten and each side
        // keeps exactly one king.
        do black_king = SQUARE_FROM_64[next(64)];
        while (board->squares[black_king] != EMPTY);
        board->squares[black_king] = BLACK_KING;
        // Kings excluded: one of each is already there.
        for (int extra = next(8); extra > 0; extra--) {
            const int sq = SQUARE_FROM_64[next(64)];
            if (board->squares[sq] == EMPTY) board->squares[sq] = PIECE_CODES[next(10)];
        }
        board->side = next(2) == 0 ? WHITE : BLACK;
        // Must follow the last write to squares: square_is_attacked also reads the piece list and
        // the knight and slider sets, which the cell writes above do not update.
        board_init_from_squares(*board);
        // XOR with 3 swaps the two colours, so this asks whether the side to move already attacks
        // the king of the side that waits.
        const bool expected = square_is_attacked(*board, board->side, king_square(*board, board->side ^ 3));
        ASSERT_EQ(waiting_king_in_check(*board), expected) << n;
        checked += expected;
    }
    // Both answers must turn up often, in more than 2000 and fewer than 18000 of the 20000
    // placements, or agreement would prove little.
    EXPECT_GT(checked, PLACEMENTS / 10);
    EXPECT_LT(checked, PLACEMENTS * 9 / 10);
}

// line_masks_attack does not look at what stands on sq, only at the line on either side of it.
// From e2 to e1 the step is -16, so the slider is sought by +16 from e2 and found on e8. The last
// three rows turn this round, with a white rook on e1 and e8 as the target.
TEST(AttackQueries, LineMasksAttack) {
    struct Case {
        const char* fen;
        int sq, target, colour;
        bool masks;
    };
    const int e1 = square_at(4, 0), e2 = square_at(4, 1), e4 = square_at(4, 3), e8 = square_at(4, 7);
    const Case cases[] = {
        {"4r2k/8/8/8/8/8/4B3/4K3 w - - 0 1", e2, e1, BLACK, true},
        {"4r2k/8/8/8/4n3/8/4B3/4K3 w - - 0 1", e2, e1, BLACK, false},  // another piece between
        {"4b2k/8/8/8/8/8/4B3/4K3 w - - 0 1", e2, e1, BLACK, false},    // a bishop does not slide on files
        {"4q2k/8/8/8/8/8/4B3/4K3 w - - 0 1", e2, e1, BLACK, true},
        {"4R2k/8/8/8/8/8/4B3/4K3 w - - 0 1", e2, e1, BLACK, false},  // own rook
        {"7k/8/8/8/8/8/4B3/4K3 w - - 0 1", e2, e1, BLACK, false},    // only the edge beyond
        {"4k3/8/8/8/4N3/8/8/4RK2 w - - 0 1", e4, e8, WHITE, true},
        {"4k3/8/8/8/4N3/8/4P3/4RK2 w - - 0 1", e4, e8, WHITE, false},
        {"4k3/8/4p3/8/4N3/8/8/4RK2 w - - 0 1", e4, e8, WHITE, false},  // blocked towards the target
    };
    for (const Case& c : cases) {
        auto board = board_of(c.fen);
        EXPECT_EQ(line_masks_attack(*board, c.sq, c.target, c.colour), c.masks) << c.fen;
    }
}

// A blocked slider is listed as a pinner whatever the colour of the piece between, so the white
// bishop and the black knight on e4 give the same result. The bishop on e8 appears in neither
// list, since it cannot move down the column to e1.
TEST(AttackInfo, ChecksAndBlockedLines) {
    struct Case {
        const char* fen;
        int king;
        std::vector<int> checkers, checker_dirs, pinners, pinner_dirs;
    };
    const int e1 = square_at(4, 0), e8 = square_at(4, 7), d3 = square_at(3, 2), b4 = square_at(1, 3);
    const Case cases[] = {
        {START_FEN, e1, {}, {}, {}, {}},
        // Knight and bishop double check: knights and pawns come first; the knight's direction is 0.
        {"4k3/8/8/8/1b6/3n4/8/4K3 w - - 0 1", e1, {d3, b4}, {0, 15}, {}, {}},
        {"4r2k/8/8/8/4B3/8/8/4K3 w - - 0 1", e1, {}, {}, {e8}, {16}},
        {"4r2k/8/8/8/4n3/8/8/4K3 w - - 0 1", e1, {}, {}, {e8}, {16}},
        {"4b2k/8/8/8/8/8/8/4K3 w - - 0 1", e1, {}, {}, {}, {}},
        // Black to move: the lists are about black's king.
        {"4k3/8/8/8/8/8/8/4R2K b - - 0 1", e8, {e1}, {-16}, {}, {}},
    };
    for (const Case& c : cases) {
        auto board = board_of(c.fen);
        AttackInfo info;
        compute_attack_info(info, *board);
        EXPECT_EQ(info.king_square, c.king) << c.fen;
        ASSERT_EQ(info.checker_count, static_cast<int>(c.checkers.size())) << c.fen;
        ASSERT_EQ(info.pinner_count, static_cast<int>(c.pinners.size())) << c.fen;
        // Entries are compared by position, so the double check also fixes the order, knight
        // before slider. The bishop on b4 lies 45 from e1, three steps of 15.
        for (int i = 0; i < info.checker_count; i++) {
            EXPECT_EQ(info.checker_squares[i], c.checkers[i]) << c.fen;
            EXPECT_EQ(info.checker_dirs[i], c.checker_dirs[i]) << c.fen;
        }
        for (int i = 0; i < info.pinner_count; i++) {
            EXPECT_EQ(info.pinner_squares[i], c.pinners[i]) << c.fen;
            EXPECT_EQ(info.pinner_dirs[i], c.pinner_dirs[i]) << c.fen;
        }
        // The closing zeros let a reader walk the squares without the count. checker_dirs alone
        // cannot serve for that, as the entry of a knight or pawn is 0 too.
        EXPECT_EQ(info.checker_squares[info.checker_count], 0);
        EXPECT_EQ(info.checker_dirs[info.checker_count], 0);
        EXPECT_EQ(info.pinner_squares[info.pinner_count], 0);
        EXPECT_EQ(info.pinner_dirs[info.pinner_count], 0);
    }
}

}  // namespace
