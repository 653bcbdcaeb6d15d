// Modern mode's search: its own node function over a search stack, its own
// quiescence, root and aspiration window, with the pruning, reductions and
// evaluation of Modern's switches (SearchSettings::modern) and the
// constants of search/modern/constants.h.
#pragma once

#include "board/types.h"
#include "search/mode.h"

struct Board;
struct MoveList;
struct SearchWorker;

namespace modern {

int alpha_beta_search(SearchWorker& s, Board& board, int alpha, int beta, int depth, int height, Move* pv,
                      int node_kind);
int quiescence_search(SearchWorker& s, Board& board, int alpha, int beta, int height, Move* pv, int checks_left);
int root_search(SearchWorker& s, MoveList& list, Board& board, int alpha, int beta, int depth, int height,
                bool all_exact);
// Modern's window when its switch is on, else the classic window rule.
void aspiration_search(SearchWorker& s, Board& board, MoveList& list, int depth);
// The network, and an empty search stack.
void prepare(SearchWorker& s);

inline constexpr ModeSearch SEARCH{&prepare, &root_search, &aspiration_search};

}  // namespace modern
