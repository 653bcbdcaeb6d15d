// The move list every generator fills and every search loop consumes.
#pragma once

#include <cstdint>
#include <type_traits>

#include "board/types.h"

// Larger than any position a board can hold can produce (a side of 15 queens
// and a king stays below 420 pseudo-legal moves), so no generator needs a bound test.
inline constexpr int MOVE_LIST_CAPACITY = 512;

struct MoveList {
    std::uint16_t count;
    Move moves[MOVE_LIST_CAPACITY];
    std::int16_t scores[MOVE_LIST_CAPACITY];
};
static_assert(std::is_trivially_copyable_v<MoveList> && std::is_trivially_destructible_v<MoveList>);

inline void move_list_add(MoveList& list, int move) { list.moves[list.count++] = static_cast<Move>(move); }

void move_list_copy(MoveList& destination, const MoveList& source);
// Takes out the first entry with the greatest score; the last entry fills its slot.
int move_list_pick_best(MoveList& list);
// Stable selection sort into descending score order.
void move_list_sort(MoveList& list);
void move_list_score_canonical(MoveList& list);
