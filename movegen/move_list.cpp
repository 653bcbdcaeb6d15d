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
