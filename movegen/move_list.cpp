// The move list operations: copying, picking the best entry, the stable root
// sort and the canonical score that encodes a move's squares.
#include "movegen/move_list.h"

void move_list_copy(MoveList& destination, const MoveList& source) {
    destination.count = source.count;
    for (int i = 0; i < source.count; i++) {
        destination.moves[i] = source.moves[i];
        destination.scores[i] = source.scores[i];
    }
}

int move_list_pick_best(MoveList& list) {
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

void move_list_sort(MoveList& list) {
    for (int i = 0; i < list.count - 1; i++) {
        int b = i;
        for (int j = i + 1; j < list.count; j++) {
            if (list.scores[j] > list.scores[b]) b = j;
        }
        if (b > i) {
            const Move move = list.moves[b];
            const std::int16_t score = list.scores[b];
            for (int j = b; j > i; j--) {
                list.moves[j] = list.moves[j - 1];
                list.scores[j] = list.scores[j - 1];
            }
            list.moves[i] = move;
            list.scores[i] = score;
        }
    }
}

// Negated (from64, to64, promotion field) so that a descending sort gives
// ascending squares: a fixed order independent of generation.
void move_list_score_canonical(MoveList& list) {
    for (int i = 0; i < list.count; i++) {
        const int move = list.moves[i];
        list.scores[i] = static_cast<std::int16_t>(-(((move & 0x0FFF) << 2) | ((move >> 12) & 3)));
    }
}
