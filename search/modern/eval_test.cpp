// Modern's static evaluation: the network's value, except in positions it
// calls decided where the side behind has only king and pawns left: there
// the hand-written evaluation's value leads where it sees the win larger.
#include "search/modern/eval.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "board/draw.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "movegen/legal_move.h"
#include "movegen/move_list.h"

namespace {

TEST(ModernStaticEval, DecidedPositionsTakeTheHandWrittenValue) {
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
        "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
        "4k3/8/8/8/8/8/8/3QK3 w - - 0 1",  // queen against a lone king
        "4k3/8/8/8/8/8/8/3QK3 b - - 0 1",  // the same, the lone king to move
        "3qk3/8/8/8/8/8/PPPPPPPP/4K3 w - - 0 1",
        "4k3/pp6/8/8/8/8/6PP/R3K3 w - - 0 1",  // a rook up
        "8/8/4k3/8/8/3K4/4P3/8 w - - 0 1",
        "4k3/8/8/8/8/8/8/QR2K2n w - - 0 1",  // decided, but the side behind keeps a knight
        "4k2n/8/8/8/8/8/8/QR2K3 b - - 0 1",
    };
    auto worker = std::make_unique<SearchWorker>();
    worker->network = &network::builtin_network();
    modern_cache_clear(worker->modern_eval_cache);
    int bare = 0, armed = 0, open = 0, hand_larger = 0;
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        Board board;
        board_from_fen(board, fen);
        const int net = network::evaluate_board(network::builtin_network(), board);
        const int hand = evaluate_modern(board, worker->modern_eval_cache);
        const bool is_decided = std::abs(net) > modern::DECISIVE_NETWORK_VALUE;
        const int behind = net > 0 ? board.side ^ 3 : board.side;
        const bool hand_takes_over = is_decided && !colour_has_pieces(board, behind);
        (!is_decided ? open : hand_takes_over ? bare : armed)++;
        if (hand_takes_over && std::abs(hand) > std::abs(net)) hand_larger++;
        for (const bool on : {true, false}) {
            worker->settings.modern.decisive_positions = on;
            modern::note_root(*worker, board, 0);
            const int further = net > 0 ? std::max(net, hand) : std::min(net, hand);
            EXPECT_EQ(modern::static_eval(*worker, board, 0), on && hand_takes_over ? further : net) << on;
        }
    }
    // The table holds each kind of position.
    EXPECT_GT(bare, 0);
    EXPECT_GT(armed, 0);
    EXPECT_GT(open, 0);
    EXPECT_GT(hand_larger, 0);
    EXPECT_LT(hand_larger, bare);
}

// The evaluation hash answers what the evaluation computes: along walks
// through many positions, each position's value asked twice (the second time
// from the hash), by two networks and with the decided-positions switch on
// and off in turn on one table, equals the value computed from scratch.
TEST(ModernStaticEval, TheHashGivesEachNetworkAndSwitchItsOwnValue) {
    auto gen2 = std::make_unique<network::Network>();
    ASSERT_EQ(network::network_from_file(*gen2, KORVEL_SOURCE_DIR "/eval/nets/gen2.knn"), "");
    const network::Network* nets[] = {&network::builtin_network(), gen2.get()};
    auto worker = std::make_unique<SearchWorker>();
    worker_clear_tables(*worker);
    const char* starts[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "4k3/8/8/8/8/8/3PP3/R2QK3 w - - 0 1",  // decided: the side behind has its king alone
    };
    std::uint64_t seed = 12345;
    int checked = 0;
    for (const char* fen : starts) {
        Board board;
        board_from_fen(board, fen);
        for (int ply = 0; ply < 40; ply++) {
            SCOPED_TRACE(::testing::Message() << fen << " ply " << ply);
            for (const network::Network* net : nets) {
                for (const bool on : {true, false}) {
                    worker->network = net;
                    worker->settings.modern.decisive_positions = on;
                    // The value from scratch: a fresh network sum, and the
                    // hand-written value where the position is decided.
                    const int value = network::evaluate_board(*net, board);
                    const int behind = value > 0 ? board.side ^ 3 : board.side;
                    int expected = value;
                    if (on && std::abs(value) > modern::DECISIVE_NETWORK_VALUE && !colour_has_pieces(board, behind)) {
                        const int hand = evaluate_modern(board, worker->modern_eval_cache);
                        expected = value > 0 ? std::max(value, hand) : std::min(value, hand);
                    }
                    for (int ask = 0; ask < 2; ask++) {
                        modern::note_root(*worker, board, 0);
                        EXPECT_EQ(modern::static_eval(*worker, board, 0), expected) << on << " " << ask;
                    }
                    checked++;
                }
            }
            MoveList list;
            gen_legal_moves(board, list);
            if (list.count == 0) break;
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            UndoRecord undo;
            make_move(board, undo, list.moves[(seed >> 33) % static_cast<std::uint64_t>(list.count)]);
        }
    }
    EXPECT_GT(checked, 100);
}

}  // namespace
