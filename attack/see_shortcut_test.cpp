// static_exchange stops early when the opponent has no reply on the square;
// it must give the full exchange's value for every move of random games.
#include <gtest/gtest.h>

#include "attack/see.h"
#include "movegen/generate.h"
#include "testing/eval_support.h"

namespace {

#ifdef KORVEL_SANITIZED
constexpr int GAMES_PER_START = 6;
#else
constexpr int GAMES_PER_START = 30;
#endif
constexpr int PLIES_PER_GAME = 120;
constexpr int PAWN_VALUE = 100;

// Both attacker lists collected up front, then the exchange played out.
int full_exchange(const Board& board, int move) {
    const int s = board.side;
    const int from = move_from_square(move);
    const int to = move_to_square(move);
    AttackerList lists[3];
    // Slot 0 belongs to no colour and is not filled by collect_attackers, so its count is set
    // here.
    lists[0].count = 0;
    collect_attackers(board, BLACK, to, lists[BLACK]);
    collect_attackers(board, WHITE, to, lists[WHITE]);
    const int mover = move_is_promotion(move) ? promotion_piece(move, board) : board.squares[from];
    const int av = EXCHANGE_VALUE[PIECE_TO_INDEX[mover]];
    AttackerList& own = lists[s];
    for (int i = 0; i < own.count; i++) {
        if (own.squares[i] == from) {
            // Moving the last entry into the gap changes the order just as static_exchange does,
            // so ties between equal attackers fall the same way in both.
            own.squares[i] = own.squares[--own.count];
            break;
        }
    }
    add_xray(board, lists, to, from);
    int gain = board.squares[to] != EMPTY ? EXCHANGE_VALUE[PIECE_TO_INDEX[board.squares[to]]] : 0;
    if (move_is_promotion(move)) gain += av - PAWN_VALUE;
    if (move_is_en_passant(move)) {
        gain += PAWN_VALUE;
        // Flipping the row bit turns the target into the cell of the taken pawn, such as d6 into
        // d5, so a slider uncovered behind that pawn joins the lists too.
        add_xray(board, lists, to, to ^ 16);
    }
    return gain - exchange_swap(lists, board, s ^ 3, to, av);
}

TEST(StaticExchangeShortcut, AgreesWithTheFullExchangeOnEveryMove) {
    TestRandom random{0x0e5c4a9eULL};
    long long moves = 0, unanswered = 0;
    for (const char* fen : PLAYOUT_FENS) {
        for (int game = 0; game < GAMES_PER_START; game++) {
            random_playout(fen, random, PLIES_PER_GAME, [&](const Board& board) {
                MoveList list;
                // Pseudo-legal moves include ones that leave the own king attacked, so the two
                // values must agree on those as well.
                gen_pseudo_legal(board, list);
                for (int i = 0; i < list.count; i++) {
                    const int move = list.moves[i];
                    ASSERT_EQ(static_exchange(board, move), full_exchange(board, move)) << "move " << move;
                    AttackerList replies;
                    // These replies are collected without x-rays, so unanswered can also count
                    // moves where static_exchange goes on because an enemy slider stands behind
                    // the vacated square.
                    collect_attackers(board, board.side ^ 3, move_to_square(move), replies);
                    unanswered += replies.count == 0;
                    moves++;
                }
            });
        }
    }
    // Both paths were taken often.
    EXPECT_GT(unanswered, moves / 10);
    EXPECT_LT(unanswered, moves - moves / 10);
}

}  // namespace
