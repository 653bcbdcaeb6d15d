// A deterministic placeholder network: material in a few neurons, small
// random weights in the rest, written in the engine's network format.
#pragma once

#include <cstdint>
#include <vector>

// Layout 0 is written as version 1; any other king layout as version 2, the
// material rows alike in every bucket, the random ones drawn per bucket.
std::vector<unsigned char> random_network_file(std::uint64_t seed, int king_layout = 0);
