// Static exchange evaluation; the board is never modified.
#pragma once

#include <cstdint>

struct Board;

struct AttackerList {
    std::uint8_t count;
    std::uint8_t squares[16];
};

int static_exchange(const Board& board, int move);

void collect_attackers(const Board& board, int colour, int to, AttackerList& list);
void add_xray(const Board& board, AttackerList lists[3], int to, int sq);
int pop_least_valuable(const Board& board, AttackerList& list);
// lists is indexed by colour, leaving slot 0 unused. The call uses up entries, so the first
// capturer must be removed and its x-ray added beforehand.
int exchange_swap(AttackerList lists[3], const Board& board, int colour, int to, int value);
