// The move list every generator fills and every search loop consumes.
#pragma once

#include <cstdint>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/invariant.h"
#include "board/types.h"

// Larger than any position a board can hold can produce (a side of 15 queens
// and a king stays below 420 pseudo-legal moves), so no generator needs a bound
// test, and eight score cells past the end are always there for the picker.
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
    int best = 0;
#if defined(__SSE2__)
    // Eight scores at a time: the eight cells past the end are set to the
    // least score first, so that no chunk needs a tail (they are never a
    // list entry, and the least score wins no tie against a real entry,
    // which comes first).
    KORVEL_INVARIANT(count + 8 <= MOVE_LIST_CAPACITY);
    const __m128i least = _mm_set1_epi16(INT16_MIN);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(list.scores + count), least);
    __m128i top8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(list.scores));
    for (int i = 8; i < count; i += 8)
        top8 = _mm_max_epi16(top8, _mm_loadu_si128(reinterpret_cast<const __m128i*>(list.scores + i)));
    top8 = _mm_max_epi16(top8, _mm_shuffle_epi32(top8, 0x4E));
    top8 = _mm_max_epi16(top8, _mm_shuffle_epi32(top8, 0xB1));
    top8 = _mm_max_epi16(top8, _mm_shufflelo_epi16(top8, 0xB1));
    // The top in every lane; the first chunk that holds it, then its first lane.
    top8 = _mm_shuffle_epi32(_mm_shufflelo_epi16(top8, 0), 0);
    for (;; best += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(list.scores + best));
        const int equal = _mm_movemask_epi8(_mm_cmpeq_epi16(chunk, top8));
        if (equal != 0) {
            best += __builtin_ctz(static_cast<unsigned>(equal)) / 2;
            break;
        }
    }
#else
    // The greatest score first, then its first position.
    std::int16_t top = list.scores[0];
    for (int i = 1; i < count; i++) top = list.scores[i] > top ? list.scores[i] : top;
    while (list.scores[best] != top) best++;
#endif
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
