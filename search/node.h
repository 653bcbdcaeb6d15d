// What the two modes' searches share below the root: the node kinds, the
// child depth rule, the table-bound rule and the capture test.
#pragma once

#include "attack/see.h"
#include "base/score.h"
#include "board/board.h"
#include "board/types.h"
#include "movegen/legality.h"
#include "search/pv.h"
#include "search/records.h"

// Only whether node_kind is NODE_PV is tested; other nodes carry +1 or -1,
// the sign flipping from parent to child.
inline constexpr int NODE_PV = 0;
inline constexpr int NODE_SCOUT = 1;

// What an ETC probe returns when it knows nothing (the parent sees -32767).
inline constexpr int ETC_UNKNOWN = 32767;

inline constexpr int MAX_SEARCH_HEIGHT = 63;  // from here on every node returns its evaluation

inline constexpr int WHITE_SEVENTH_RANK = 6;
inline constexpr int BLACK_SEVENTH_RANK = 1;

// Called before the move is made; the result lies in [0, depth].
inline int child_depth(const SearchSettings& settings, int move, Board& board, int depth, bool in_check,
                       bool single_reply) {
    int d = depth - 1;
    const bool single_reply_extension = settings.single_reply_extension;
    if (single_reply_extension && gives_check(board, move)) d++;
    if (!single_reply_extension && in_check) d++;
    if (single_reply_extension && single_reply) d++;
    if (settings.pawn_push_extension && (board.squares[move_from_square(move)] & PAWN_FLAGS)) {
        const int rank = rank_of(move_to_square(move));
        const bool seventh = board.side == WHITE ? rank == WHITE_SEVENTH_RANK : rank == BLACK_SEVENTH_RANK;
        if (seventh && static_exchange(board, move) >= 0) d++;
    }
    // Extensions only cancel the ply's reduction; a line never deepens.
    if (d < 0) d = 0;
    if (d > depth) d = depth;
    return d;
}

// The bound a table entry may cut with at the given depth, or 0. A shallower
// entry still counts when it proves a mate for or against the side to move.
inline int usable_bound(int entry_depth, int entry_bound, int entry_value, int depth, bool lower_mates) {
    if (entry_depth >= depth) return entry_bound;
    if (entry_value < -SCORE_MATE_LIMIT && (entry_bound & BOUND_UPPER)) return BOUND_UPPER;
    if (lower_mates && entry_value > SCORE_MATE_LIMIT && (entry_bound & BOUND_LOWER)) return BOUND_LOWER;
    return 0;
}

inline void copy_pv(Move* dst, const Move* src) {
    int i = 0;
    while (i < PV_SIZE - 1 && src[i] != MOVE_NONE) {
        dst[i] = src[i];
        i++;
    }
    dst[i] = MOVE_NONE;
}

// A capture that wins or keeps material by the plain value comparison.
inline bool capture_is_good(int move, const Board& board) {
    if (move_is_en_passant(move)) return true;
    const int victim = board.squares[move_to_square(move)];
    if (victim == EMPTY) return false;
    const int mover = board.squares[move_from_square(move)];
    return EXCHANGE_VALUE[PIECE_TO_INDEX[victim]] >= EXCHANGE_VALUE[PIECE_TO_INDEX[mover]];
}
