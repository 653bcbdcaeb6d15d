// Random legal games as stand-in training data.
#include "tool/nnue/synthetic_data.h"

#include <memory>
#include <random>

#include "board/board.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "movegen/legal_move.h"
#include "movegen/move_list.h"

namespace {

// Indexed by PIECE_TO_INDEX >> 1; the king, last, counts nothing.
constexpr int KIND_VALUE[6] = {100, 300, 300, 500, 900, 0};
constexpr int GAME_PLIES = 240;
constexpr int DECISIVE_MATERIAL = 300;  // final balance beyond which a game counts as won

}  // namespace

int material_balance(const Board& board) {
    int white = 0;
    for (int sq = 0; sq < 64; sq++) {
        const int code = board.squares[SQUARE_FROM_64[sq]];
        if (code == EMPTY) continue;
        const int index = PIECE_TO_INDEX[code];
        // Adds up from White's view, odd indices being White's; the return flips the sign for
        // Black to move.
        white += (index & 1) ? KIND_VALUE[index >> 1] : -KIND_VALUE[index >> 1];
    }
    return board.side == WHITE ? white : -white;
}

std::vector<TrainingPosition> synthetic_positions(std::size_t count, std::uint64_t seed) {
    std::vector<TrainingPosition> out;
    out.reserve(count);
    std::mt19937_64 rng(seed);
    auto board = std::make_unique<Board>();
    auto list = std::make_unique<MoveList>();
    std::vector<TrainingPosition> game;
    while (out.size() < count) {
        board_from_fen(*board, START_FEN);
        game.clear();
        int ply = 0;
        bool mated = false;
        for (; ply < GAME_PLIES && board->fifty_count < FIFTY_MOVE_PLIES; ply++) {
            gen_legal_moves(*board, *list);
            if (list->count == 0) {
                mated = true;  // stalemate too: stand-in data need not tell them apart
                break;
            }
            // The first eight plies are left out, being close to the shared start position. The
            // result 1 is a placeholder until the game is over.
            if (ply >= 8) game.push_back(training_position_from_board(*board, material_balance(*board), 1, ply));
            UndoRecord undo;
            make_move(*board, undo, list->moves[rng() % list->count]);
        }
        int white = board->side == WHITE ? material_balance(*board) : -material_balance(*board);
        // The side without a move is taken as the loser, one point past the threshold: White to
        // move gives -301, hence result 0.
        if (mated) white = board->side == WHITE ? -DECISIVE_MATERIAL - 1 : DECISIVE_MATERIAL + 1;
        // Results are 2 for a White win, 1 for a draw, 0 for a Black win; a balance of exactly 300
        // is still a draw.
        const int result = white > DECISIVE_MATERIAL ? 2 : (white < -DECISIVE_MATERIAL ? 0 : 1);
        for (TrainingPosition& p : game) {
            p.result = static_cast<std::uint8_t>(result);
            // The last game is cut off at count, but its result comes from the whole game.
            if (out.size() < count) out.push_back(p);
        }
    }
    return out;
}
