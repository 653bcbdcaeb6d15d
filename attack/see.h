// Static exchange evaluation; the board is never modified.
#pragma once

#include <cstdint>

struct Board;

struct AttackerList {
    std::uint8_t count;
    std::uint8_t squares[16];
};

int static_exchange(const Board& board, int move);
// static_exchange(board, move) >= threshold, mostly without playing the
// exchange out: it cannot beat the first capture's gain, and when the reply
// cannot promote it loses at most the moving piece.
bool exchange_at_least(const Board& board, int move, int threshold);

void collect_attackers(const Board& board, int colour, int to, AttackerList& list);
void add_xray(const Board& board, AttackerList lists[3], int to, int sq);
int pop_least_valuable(const Board& board, AttackerList& list);
// lists is indexed by colour, leaving slot 0 unused. The call uses up entries, so the first
// capturer must be removed and its x-ray added beforehand.
int exchange_swap(AttackerList lists[3], const Board& board, int colour, int to, int value);
