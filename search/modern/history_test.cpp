// Modern's history tables: the gravity update's bounds, the move order they
// give against the shared order, and the tables after real searches.
#include "search/modern/history.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "attack/see.h"
#include "movegen/generate.h"
#include "movegen/legal_move.h"
#include "search/node.h"
#include "search/ordering.h"
#include "testing/board_support.h"
#include "testing/eval_support.h"
#include "testing/search_support.h"

namespace {

using modern::CONTINUATION_NONE;
using modern::HISTORY_MAX;

// The picks of a scored list, best first, as the search takes them.
std::vector<int> pick_order(MoveList list) {
    std::vector<int> order;
    for (int m = move_list_pick_best(list); m != MOVE_NONE; m = move_list_pick_best(list)) order.push_back(m);
    return order;
}

bool is_quiet(const Board& board, int m) {
    return (m & MOVE_PROMOTION) == 0 && board.squares[move_to_square(m)] == EMPTY;
}

bool is_capture(const Board& board, int m) {
    return move_is_en_passant(m) || board.squares[move_to_square(m)] != EMPTY;
}

// Whatever the sequence of bonuses and maluses (even beyond the bound), an
// entry stays within the bounds; a bonus never lowers it, a malus never
// raises it, and a run of one sign takes it to that bound's side.
TEST(ModernHistory, GravityUpdateStaysBoundedAndMonotone) {
    TestRandom random{7};
    for (int run = 0; run < 200; run++) {
        std::int16_t entry = 0;
        for (int i = 0; i < 2000; i++) {
            const int range = run % 2 == 0 ? modern::HISTORY_BONUS_MAX : 3 * HISTORY_MAX;
            const int bonus = static_cast<int>(random.next() % (2 * range + 1)) - range;
            const int before = entry;
            modern::history_update(entry, bonus);
            ASSERT_LE(entry, HISTORY_MAX);
            ASSERT_GE(entry, -HISTORY_MAX);
            if (bonus > 0) {
                ASSERT_GE(entry, before);
            }
            if (bonus < 0) {
                ASSERT_LE(entry, before);
            }
        }
    }
    for (const int bonus : {1, 50, modern::HISTORY_BONUS_MAX, HISTORY_MAX}) {
        std::int16_t up = 0, down = 0;
        for (int i = 0; i < 100000 / bonus + 100; i++) {
            modern::history_update(up, bonus);
            modern::history_update(down, -bonus);
        }
        EXPECT_GT(up, HISTORY_MAX / 2) << bonus;
        EXPECT_LT(down, -HISTORY_MAX / 2) << bonus;
    }
}

struct OrderFixture {
    std::unique_ptr<modern::History> history = std::make_unique<modern::History>();
    std::unique_ptr<OrderingTables> ordering = std::make_unique<OrderingTables>();
    OrderFixture() {
        modern::history_clear(*history);
        ordering_clear(*ordering);
    }
};

// The killers and table move of a node: random quiet moves of the list (or
// none), and a random move of the list (or none).
struct NodeMoves {
    int hash_move;
    Move killers[2];
};

NodeMoves random_node_moves(const Board& board, const MoveList& list, TestRandom& random) {
    NodeMoves n{MOVE_NONE, {MOVE_NONE, MOVE_NONE}};
    std::vector<int> quiets;
    for (int i = 0; i < list.count; i++)
        if (is_quiet(board, list.moves[i])) quiets.push_back(list.moves[i]);
    if (!quiets.empty() && random.next() % 3 != 0)
        n.killers[0] = static_cast<Move>(quiets[random.next() % quiets.size()]);
    if (!quiets.empty() && random.next() % 3 != 0)
        n.killers[1] = static_cast<Move>(quiets[random.next() % quiets.size()]);
    if (list.count > 0 && random.next() % 2 == 0) n.hash_move = list.moves[random.next() % list.count];
    return n;
}

// With its tables empty and the capture order off, Modern's ordering picks
// the moves in the shared order, move for move, whatever the killers and
// the table move: the continuation histories change nothing until they learn.
TEST(ModernHistory, EmptyTablesOrderAsTheSharedOrder) {
    OrderFixture f;
    TestRandom random{21};
    const modern::OrderContext context{CONTINUATION_NONE, 5, true, false, true};
    int positions = 0;
    for (const char* fen : PLAYOUT_FENS) {
        for (int game = 0; game < 6; game++) {
            random_playout(fen, random, 60, [&](const Board& board) {
                MoveList list;
                gen_pseudo_legal(board, list);
                const NodeMoves n = random_node_moves(board, list, random);
                MoveList shared = list, own = list;
                score_moves_with_killers(*f.ordering, shared, board, n.hash_move, n.killers);
                modern::score_moves_modern(*f.history, context, own, board, n.hash_move, n.killers, *f.ordering);
                ASSERT_EQ(pick_order(own), pick_order(shared));
                positions++;
            });
        }
    }
    EXPECT_GT(positions, 1000);
}

// With random histories the order keeps its classes: the table move, then
// winning captures, promotions and killers, quiet moves by their history,
// and losing captures last; quiet moves by non-increasing quiet_history and
// captures of one class by victim and capture history, so that no score
// wraps around its 16 bits.
TEST(ModernHistory, FilledTablesKeepTheClassesAndFollowTheHistories) {
    OrderFixture f;
    TestRandom random{33};
    const auto random_entry = [&] {
        return static_cast<std::int16_t>(static_cast<int>(random.next() % (2 * HISTORY_MAX + 1)) - HISTORY_MAX);
    };
    for (auto& row : f.history->butterfly)
        for (auto& e : row) e = random_entry();
    for (auto& table : f.history->continuation)
        for (auto& row : table)
            for (auto& e : row) e = random_entry();
    for (auto& square : f.history->capture)
        for (auto& row : square)
            for (auto& e : row) e = random_entry();
    int positions = 0;
    for (const char* fen : PLAYOUT_FENS) {
        for (int game = 0; game < 4; game++) {
            random_playout(fen, random, 60, [&](const Board& board) {
                MoveList list;
                gen_pseudo_legal(board, list);
                if (list.count <= 1) return;
                const NodeMoves n = random_node_moves(board, list, random);
                const modern::OrderContext context{static_cast<int>(random.next() % CONTINUATION_NONE),
                                                   static_cast<int>(random.next() % CONTINUATION_NONE), true, true,
                                                   true};
                MoveList own = list;
                modern::score_moves_modern(*f.history, context, own, board, n.hash_move, n.killers, *f.ordering);
                const std::vector<int> order = pick_order(own);
                // Class of each move: 0 table move, 1 winning capture, 2
                // promotion, 3 killer, 4 quiet, 5 losing capture.
                const auto kind = [&](int m) {
                    if (m == n.hash_move) return 0;
                    if (is_quiet(board, m)) return m == n.killers[0] || m == n.killers[1] ? 3 : 4;
                    if (!is_capture(board, m)) return 2;
                    return capture_is_good(m, board) || static_exchange(board, m) >= 0 ? 1 : 5;
                };
                for (std::size_t i = 1; i < order.size(); i++) {
                    const int a = order[i - 1], b = order[i];
                    ASSERT_LE(kind(a), kind(b)) << board_to_fen(board, 0) << " " << move_text(a) << " " << move_text(b);
                    if (kind(a) == 4 && kind(b) == 4) {
                        ASSERT_GE(modern::quiet_history(*f.history, context, board, a) / modern::QUIET_ORDER_DIVISOR,
                                  modern::quiet_history(*f.history, context, board, b) / modern::QUIET_ORDER_DIVISOR);
                    }
                }
                positions++;
            });
        }
    }
    EXPECT_GT(positions, 1000);
}

// After Modern's searches with every history on, each table entry lies in
// its bounds, the null move's sub-table was never written, and the tables
// learned something.
TEST(ModernHistory, SearchesLeaveTheTablesBounded) {
    int written = 0;
    for (const char* fen : PLAYOUT_FENS) {
        Search& s = search_test_start();
        test_settings().mode = PlayingMode::MODERN;
        search_position(fen, 7);
        const modern::History& h = s.history;
        const auto check = [&](std::int16_t e) {
            ASSERT_LE(e, HISTORY_MAX);
            ASSERT_GE(e, -HISTORY_MAX);
            written += e != 0;
        };
        for (const auto& row : h.butterfly)
            for (const std::int16_t e : row) check(e);
        for (const auto& table : h.continuation)
            for (const auto& row : table)
                for (const std::int16_t e : row) check(e);
        for (const auto& square : h.capture)
            for (const auto& row : square)
                for (const std::int16_t e : row) check(e);
        for (const auto& row : h.continuation[CONTINUATION_NONE])
            for (const std::int16_t e : row) EXPECT_EQ(e, 0) << fen;
    }
    EXPECT_GT(written, 1000);
    search_test_start();
}

}  // namespace
