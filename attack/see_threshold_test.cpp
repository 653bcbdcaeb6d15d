// exchange_at_least decides most moves without the exchange; it must agree
// with static_exchange on every move of random games, at thresholds around
// every value an exchange can take.
#include <gtest/gtest.h>

#include "attack/see.h"
#include "movegen/generate.h"
#include "testing/eval_support.h"

namespace {

#ifdef KORVEL_SANITIZED
constexpr int GAMES_PER_START = 4;
#else
constexpr int GAMES_PER_START = 20;
#endif
constexpr int PLIES_PER_GAME = 120;
// Around the piece values and their differences, and the margins the search asks for.
constexpr int THRESHOLDS[] = {-10000, -1000, -900, -800, -720, -625, -600, -500, -400, -360, -300, -225,
                              -200,   -101,  -100, -99,  -60,  -25,  -1,   0,    1,    25,   99,   100,
                              101,    200,   300,  400,  500,  600,  800,  900,  1000, 1700, 10000};

TEST(ExchangeAtLeast, AgreesWithTheExchangeValueAtEveryThreshold) {
    TestRandom random{0x5eed7e57ULL};
    long long checks = 0, shortcut_true = 0, shortcut_false = 0;
    for (const char* fen : PLAYOUT_FENS) {
        for (int game = 0; game < GAMES_PER_START; game++) {
            random_playout(fen, random, PLIES_PER_GAME, [&](const Board& board) {
                MoveList list;
                gen_pseudo_legal(board, list);
                for (int i = 0; i < list.count; i++) {
                    const int move = list.moves[i];
                    const int value = static_exchange(board, move);
                    // Thresholds at the value itself and on either side of it, too.
                    for (int threshold : {value - 1, value, value + 1}) {
                        ASSERT_EQ(exchange_at_least(board, move, threshold), value >= threshold)
                            << "move " << move << " threshold " << threshold << " value " << value;
                    }
                    for (int threshold : THRESHOLDS) {
                        const bool expected = value >= threshold;
                        ASSERT_EQ(exchange_at_least(board, move, threshold), expected)
                            << "move " << move << " threshold " << threshold << " value " << value;
                        checks++;
                        shortcut_true += expected;
                        shortcut_false += !expected;
                    }
                }
            });
        }
    }
    // Both answers came up often.
    EXPECT_GT(shortcut_true, checks / 10);
    EXPECT_GT(shortcut_false, checks / 10);
}

}  // namespace
