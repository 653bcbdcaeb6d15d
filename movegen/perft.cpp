// Perft through the generators the search uses, with the last ply counted
// without making its moves.
#include "movegen/perft.h"

#include "attack/attack_info.h"
#include "board/board.h"
#include "board/make_move.h"
#include "movegen/evasions.h"
#include "movegen/generate.h"
#include "movegen/legality.h"
#include "movegen/move_list.h"

// Counts and lists legal moves by computing the attack info first and letting its checker count
// choose the generator. In check the evasion list is already legal; otherwise the pseudo-legal
// moves still need a test each. perft then makes a move, recurses and unmakes it, so the board
// comes back as it was given.
void perft_legal_moves(Board& board, MoveList& list) {
    AttackInfo info;
    compute_attack_info(info, board);
    if (info.checker_count != 0) {
        gen_check_evasions(board, list, info, false);
        return;
    }
    gen_pseudo_legal(board, list);
    filter_legal(list, board, info);
}

std::uint64_t perft(Board& board, int depth) {
    if (depth == 0) return 1;
    AttackInfo info;
    compute_attack_info(info, board);
    MoveList list;
    if (info.checker_count != 0) {
        gen_check_evasions(board, list, info, false);
        // Evasions need no further test, so at the last ply their count is the answer.
        if (depth == 1) return list.count;
        std::uint64_t nodes = 0;
        for (int i = 0; i < list.count; i++) {
            UndoRecord undo;
            make_move(board, undo, list.moves[i]);
            nodes += perft(board, depth - 1);
            unmake_move(board, list.moves[i], undo);
        }
        return nodes;
    }
    gen_pseudo_legal(board, list);
    std::uint64_t nodes = 0;
    for (int i = 0; i < list.count; i++) {
        const int move = list.moves[i];
        // The attack info describes this node's position; it stays valid for later moves because
        // each unmake restores that position.
        if (!pseudo_move_legal(board, move, info)) continue;
        if (depth == 1) {
            nodes++;
            continue;
        }
        UndoRecord undo;
        make_move(board, undo, move);
        nodes += perft(board, depth - 1);
        unmake_move(board, move, undo);
    }
    return nodes;
}
