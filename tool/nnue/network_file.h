// The network in the engine's integer format as the tools hold it: the file's
// bytes both ways, its content hash, and a plain integer evaluation that
// follows eval/network_format.h step by step, to check what the trainer writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "eval/network_format.h"
#include "tool/nnue/training_data.h"

struct QuantisedNetwork {
    int layout = 0;                             // the king layout's id (KING_LAYOUTS)
    std::vector<std::int16_t> feature_weights;  // [buckets * INPUTS][HIDDEN]
    std::vector<std::int16_t> feature_biases;   // [HIDDEN]
    std::vector<std::int16_t> output_weights;   // [OUTPUT_BUCKETS][2 * HIDDEN], side to move's half first
    std::vector<std::int32_t> output_biases;    // [OUTPUT_BUCKETS], in units of QA * QB
};

// Every weight 0, every array at its size for the king layout.
QuantisedNetwork quantised_network_zero(int layout = 0);

// A layout-0 network as version 1 (the same bytes as before layouts were
// known), any other as version 2.
std::vector<unsigned char> network_file_bytes(const QuantisedNetwork& net);
// False, with the reason in error, for bytes of another length or header.
bool network_from_bytes(const std::vector<unsigned char>& bytes, QuantisedNetwork& net, std::string& error);

bool write_network_file(const std::string& path, const QuantisedNetwork& net, std::string& error);
bool read_network_file(const std::string& path, QuantisedNetwork& net, std::string& error);

// The name the engine gives a network file's bytes (its content hash).
std::string network_hash_text(const std::vector<unsigned char>& bytes);

// The view's own king's choice of rows in a training position (a position
// without that king takes the a1 corner's).
network::KingView training_king_view(int layout, const PlacedPiece* pieces, int count, int view);

struct IntegerEvaluation {
    int value;                  // centipawns from the side to move's point of view
    bool accumulator_overflow;  // a first-layer sum left 16 bits
    bool sum_overflow;          // the output sum left 32 bits
};

// The value the engine computes for the position, in 16-bit first-layer sums
// and a 32-bit output sum; an overflow of either is reported, not wrapped.
IntegerEvaluation network_integer_value(const QuantisedNetwork& net, const TrainingPosition& position);
