// The move list every generator fills and every search loop consumes.
#pragma once

#include <cstdint>
#include <type_traits>

#include "base/invariant.h"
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

inline void move_list_add(MoveList& list, int move) {
    KORVEL_INVARIANT(list.count < MOVE_LIST_CAPACITY);
    list.moves[list.count++] = static_cast<Move>(move);
}

void move_list_copy(MoveList& destination, const MoveList& source);
// Takes out the first entry with the greatest score; the last entry fills its
// slot. Defined here so that every search loop has it inlined.
[[gnu::always_inline]] inline int move_list_pick_best(MoveList& list) {
    const int count = list.count;
    if (count == 0) return MOVE_NONE;
    // The greatest score first, then its first position. The maximum stays a
    // 16-bit value so that the vector code compares 16-bit lanes directly
    // instead of widening every score to 32 bits.
    std::int16_t top = list.scores[0];
    for (int i = 1; i < count; i++) top = list.scores[i] > top ? list.scores[i] : top;
    int best = 0;
    while (list.scores[best] != top) best++;
    const int move = list.moves[best];
    const int last = count - 1;
    list.count = static_cast<std::uint16_t>(last);
    // The last entry fills the hole: this reorders the rest, and with it the
    // tie-breaks of later picks, which the search's move order depends on.
    if (best != last) {
        list.moves[best] = list.moves[last];
        list.scores[best] = list.scores[last];
    }
    return move;
}

// Stable selection sort into descending score order.
void move_list_sort(MoveList& list);
void move_list_score_canonical(MoveList& list);
