// Modern's static evaluation: the network's value, except in positions it
// calls decided, where the hand-written evaluation's value stands in.
#include "search/modern/eval.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "board/fen.h"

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
    };
    auto worker = std::make_unique<SearchWorker>();
    worker->network = &network::builtin_network();
    modern_cache_clear(worker->modern_eval_cache);
    int decided = 0, open = 0;
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        Board board;
        board_from_fen(board, fen);
        const int net = network::evaluate_board(network::builtin_network(), board);
        const int hand = evaluate_modern(board, worker->modern_eval_cache);
        const bool is_decided = std::abs(net) > modern::DECISIVE_NETWORK_VALUE;
        (is_decided ? decided : open)++;
        for (const bool on : {true, false}) {
            worker->settings.modern.decisive_positions = on;
            modern::note_root(*worker, board, 0);
            EXPECT_EQ(modern::static_eval(*worker, board, 0), on && is_decided ? hand : net) << on;
        }
    }
    // The table holds positions on both sides of the bound.
    EXPECT_GT(decided, 0);
    EXPECT_GT(open, 0);
}

}  // namespace
