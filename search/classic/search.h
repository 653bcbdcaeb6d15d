// Classic mode's search: fail-soft principal-variation alpha-beta with the
// table, the enhanced transposition cut-off, null move with verification,
// the check, single-reply and pawn-push extensions, and the quiescence
// search below it. The engine's original search; its tree is the bench
// signature.
#pragma once

#include "board/types.h"
#include "search/mode.h"

struct Board;
struct MoveList;
struct SearchWorker;

namespace classic {

int alpha_beta_search(SearchWorker& s, Board& board, int alpha, int beta, int depth, int height, Move* pv,
                      int node_kind);
int verification_search(SearchWorker& s, Board& board, int alpha, int beta, int depth, int height, Move* pv,
                        int node_kind, int hash_move, int& best_move_out);
int etc_probe(SearchWorker& s, Board& board, Move* pv, int depth, int alpha, int beta, int height, int node_kind);
// Stand pat, captures, queen promotions and, for checks_left plies, quiet
// checks; every evasion when in check.
int quiescence_search(SearchWorker& s, Board& board, int alpha, int beta, int height, Move* pv, int checks_left);

int root_search(SearchWorker& s, MoveList& list, Board& board, int alpha, int beta, int depth, int height,
                bool all_exact);
// Windowed around the previous iteration's value when "Aspiration Search" is
// on, with one full-window re-search on a miss.
void aspiration_search(SearchWorker& s, Board& board, MoveList& list, int depth);
void prepare(SearchWorker& s);

inline constexpr ModeSearch SEARCH{&prepare, &root_search, &aspiration_search};

}  // namespace classic
