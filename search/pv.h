// Principal variations: 0-terminated move lines of a fixed size.
#pragma once

#include "board/types.h"

inline constexpr int PV_SIZE = 64;  // 0-terminated: at most 63 moves

// dst = move followed by src, terminator included. A line is cut at
// PV_SIZE - 1 moves, so a full src cannot write past the end of dst.
inline void pv_prepend(Move* dst, const Move* src, int move) {
    dst[0] = static_cast<Move>(move);
    int i = 0;
    while (i < PV_SIZE - 2 && src[i] != MOVE_NONE) {
        dst[i + 1] = src[i];
        i++;
    }
    dst[i + 1] = MOVE_NONE;
}
