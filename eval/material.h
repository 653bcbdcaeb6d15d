// Material balance and game phase, cached by material key.
#pragma once

#include <cstdint>

struct Board;

inline constexpr int MATERIAL_TABLE_SIZE = 256;

struct MaterialEntry {
    std::uint32_t key_low;
    std::uint32_t key_high;
    std::uint16_t phase;   // 0 with every piece on the board .. 256 with none
    std::int16_t opening;  // White minus Black
    std::int16_t endgame;
};

// A small direct-mapped table by material key. Zero-filled it is empty: no
// position has the material key 0.
struct MaterialTable {
    MaterialEntry entries[MATERIAL_TABLE_SIZE] = {};
};

void material_probe(MaterialTable& table, const Board& board, MaterialEntry& out);
void material_compute(const Board& board, MaterialEntry& out);
