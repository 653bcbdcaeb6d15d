// The castling-key table and the from-scratch position, pawn and material
// keys; make_move keeps them up to date incrementally.
#include "board/keys.h"

#include "board/board.h"

// Indexed by a rights mask. Entries combine under XOR, so the entry for old ^ new is the key
// change between two masks, as make_move uses it.
std::array<std::uint64_t, 16> CASTLE_KEYS;

void init_castle_keys() {
    for (int r = 0; r < 16; r++) {
        std::uint64_t k = 0;
        // Mask 5 gives RANDOM64[768] ^ RANDOM64[770]; mask 0 stays 0.
        for (int bit = 0; bit < 4; bit++)
            if (r & (1 << bit)) k ^= RANDOM64[RANDOM_CASTLE + bit];
        CASTLE_KEYS[r] = k;
    }
}

namespace {

std::uint64_t piece_number(const Board& board, int sq) {
    return RANDOM64[64 * PIECE_TO_INDEX[board.squares[sq]] + SQUARE_TO_64[sq]];
}

}  // namespace

std::uint64_t compute_key(const Board& board) {
    std::uint64_t k = 0;
    // XOR ignores order, so the reshuffling of the list by captures cannot change the key.
    for (int colour : {BLACK, WHITE})
        for (int i = board.list_start[colour]; i < board.list_end[colour]; i++)
            k ^= piece_number(board, board.piece_list[i]);
    k ^= CASTLE_KEYS[board.castle_rights & 15];
    if (board.ep_square != 0) k ^= en_passant_key(board.ep_square);
    if (board.side == WHITE) k ^= side_key();
    return k;
}

// Shares its numbers with the position key, so update_piece can XOR one value into both.
std::uint64_t compute_pawn_key(const Board& board) {
    std::uint64_t k = 0;
    for (int colour : {BLACK, WHITE})
        for (int i = board.list_start[colour]; i < board.list_end[colour]; i++)
            if (board.squares[board.piece_list[i]] & PAWN_FLAGS) k ^= piece_number(board, board.piece_list[i]);
    return k;
}

std::uint64_t compute_material_key(const Board& board) {
    std::uint64_t k = 0;
    // Two pieces of index 3 contribute entries 48 and 49; adding or taking one toggles only the
    // entry at the lower count.
    for (int i = 0; i < 12; i++)
        for (int n = 0; n < board.piece_count[i]; n++) k ^= RANDOM64[16 * i + n];
    return k;
}
