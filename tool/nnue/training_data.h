// One position of the network's training data as 32 bytes: the pieces, the
// score of the search that played from it and the game's result. Written by
// "korvel-tool datagen", read by the trainer.
#pragma once
#include <cstdint>

struct TrainingPosition {
    std::uint64_t occupied;   // Square64 bits (a1 = 0) of every piece
    std::uint8_t pieces[16];  // per occupied square, ascending, low nibble first: colour * 6 + kind
    std::int16_t score;       // centipawns, from the side to move's point of view
    std::uint8_t result;      // 0 Black won, 1 draw, 2 White won
    std::uint8_t side;        // 0 White to move, 1 Black
    std::uint16_t ply;        // plies since the start position
    std::uint16_t reserved;
};
static_assert(sizeof(TrainingPosition) == 32);

// Colour 0 White, 1 Black; kind 0 pawn .. 5 king; square 0..63.
struct PlacedPiece {
    int colour, kind, square;
};

// The pieces of a position in ascending square order; returns their count.
inline int training_pieces(const TrainingPosition& p, PlacedPiece out[32]) {
    int n = 0;
    std::uint64_t bits = p.occupied;
    while (bits && n < 32) {
        const int square = __builtin_ctzll(bits);
        bits &= bits - 1;
        const int code = (p.pieces[n / 2] >> (4 * (n & 1))) & 15;
        out[n++] = PlacedPiece{code / 6, code % 6, square};
    }
    return n;
}
