// Perft: leaf counts of the move tree, walked with the search's own
// generators and legality tests.
#pragma once

#include <cstdint>

struct Board;
struct MoveList;

// The legal moves of the position in the search's order: out of check the
// pseudo-legal list with the moves that pass pseudo_move_legal, in check the
// evasion list.
void perft_legal_moves(Board& board, MoveList& list);

// Number of leaves of the legal move tree of the given depth (1 at depth 0).
std::uint64_t perft(Board& board, int depth);
