// Test helpers shared by the evaluation, exchange and ordering tests: table
// set-up, the colour-mirrored twin of a position, and random legal play-outs.
#pragma once

#include <cstdint>
#include <vector>

#include "attack/attack_tables.h"
#include "board/board.h"
#include "board/fen.h"
#include "board/keys.h"
#include "board/make_move.h"
#include "eval/material.h"
#include "eval/pawn.h"
#include "eval/pst.h"
#include "movegen/legal_move.h"
#include "movegen/move_list.h"
#include "testing/test_environment.h"

// Ranks flipped, colours swapped, castling rights and en passant mirrored,
// the other side to move.
inline void mirror_board(const Board& source, Board& mirrored) {
    board_empty(mirrored);
    for (int i = 0; i < 64; i++) {
        const int code = source.squares[SQUARE_FROM_64[i]];
        if (code != EMPTY) mirrored.squares[SQUARE_FROM_64[i ^ 56]] = PIECE_CODES[PIECE_TO_INDEX[code] ^ 1];
    }
    mirrored.side = source.side ^ 3;
    mirrored.castle_rights = ((source.castle_rights & 3) << 2) | ((source.castle_rights >> 2) & 3);
    mirrored.ep_square = source.ep_square == 0 ? 0 : SQUARE_FROM_64[SQUARE_TO_64[source.ep_square] ^ 56];
    mirrored.fifty_count = 0;
    board_init_from_squares(mirrored);
}

// A small fixed-seed generator so that play-outs are the same on every run.
struct TestRandom {
    std::uint64_t state;
    std::uint32_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(state >> 33);
    }
};

// The perft suite's starting points and a few positions with more structure.
inline const char* const PLAYOUT_FENS[] = {
    START_FEN,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "rnbqkb1r/pp1p1ppp/4pn2/2pP4/2P5/8/PP2PPPP/RNBQKBNR w KQkq c6 0 4",
    "6k1/5ppp/8/3Pp3/8/8/5PPP/R5K1 w - e6 0 1",
};

// A walk that goes down and comes back up as a search does, from the board
// as it stands: each step either backs up one to four plies (one step in
// six, and always at max_height and where the game is over) or goes one ply
// down, by a null move (one in twelve, not in check) or by the legal move
// choose(board, list, step) picks. made(height, move) follows each ply gone
// down (MOVE_NULL for a null move), reached(height, step) each position the
// walk stands on after a step; it returns false to end the walk. The walk
// also ends where the game is over at its start, and leaves the board there.
template <typename Choose, typename Made, typename Reached>
void search_like_walk(Board& board, TestRandom& random, int steps, int max_height, Choose choose, Made made,
                      Reached reached) {
    std::vector<int> moves(static_cast<std::size_t>(max_height) + 1);
    std::vector<UndoRecord> undos(static_cast<std::size_t>(max_height) + 1);
    int height = 0;
    for (int step = 0; step < steps; step++) {
        MoveList list;
        gen_legal_moves(board, list);
        const bool back = height > 0 && (list.count == 0 || height >= max_height || random.next() % 6 == 0);
        if (back) {
            for (int k = 1 + static_cast<int>(random.next() % 4); k > 0 && height > 0; k--, height--) {
                if (moves[height] == MOVE_NULL)
                    unmake_null_move(board, undos[height]);
                else
                    unmake_move(board, moves[height], undos[height]);
            }
        } else if (list.count == 0) {
            return;
        } else {
            const bool in_check = square_is_attacked(board, board.side ^ 3, king_square(board, board.side));
            const int move = !in_check && random.next() % 12 == 0 ? MOVE_NULL : choose(board, list, step);
            height++;
            moves[height] = move;
            if (move == MOVE_NULL)
                make_null_move(board, undos[height]);
            else
                make_move(board, undos[height], move);
            made(height, move, undos[height]);
        }
        if (!reached(height, step)) return;
    }
}

// Plays `plies` random legal moves from the position (fewer if the game ends)
// and calls visit(board) on every position reached, the first one included.
template <typename Visit>
void random_playout(const char* fen, TestRandom& random, int plies, Visit visit) {
    static Board board;
    board_from_fen(board, fen);
    visit(board);
    for (int ply = 0; ply < plies; ply++) {
        MoveList list;
        gen_legal_moves(board, list);
        if (list.count == 0 || board.history_size >= KEY_HISTORY_CAPACITY - 1) return;
        UndoRecord undo;
        make_move(board, undo, list.moves[random.next() % list.count]);
        visit(board);
    }
}
