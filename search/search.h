// The main search: fail-soft principal-variation alpha-beta with the table,
// the enhanced transposition cut-off, null move with verification, and the
// check, single-reply and pawn-push extensions.
#pragma once

#include "board/types.h"

struct Board;
struct Search;
struct SearchSettings;

// Only whether node_kind is NODE_PV is tested; other nodes carry +1 or -1,
// the sign flipping from parent to child.
inline constexpr int NODE_PV = 0;
inline constexpr int NODE_SCOUT = 1;

// What etc_probe returns when it knows nothing (the parent sees -32767).
inline constexpr int ETC_UNKNOWN = 32767;

// MODERN: the search of Modern mode, which adds its features (each behind
// its switch in the settings) to the classic search; the classic
// instantiation is the original search, untouched by them.
template <bool MODERN = false>
int alpha_beta_search(Search& s, Board& board, int alpha, int beta, int depth, int height, Move* pv, int node_kind);
template <bool MODERN = false>
int verification_search(Search& s, Board& board, int alpha, int beta, int depth, int height, Move* pv, int node_kind,
                        int hash_move, int& best_move_out);
template <bool MODERN = false>
int etc_probe(Search& s, Board& board, Move* pv, int depth, int alpha, int beta, int height, int node_kind);
// Called before the move is made; the result lies in [0, depth].
int child_depth(const SearchSettings& settings, int move, Board& board, int depth, bool in_check, bool single_reply);
