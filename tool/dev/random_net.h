// A deterministic placeholder network: material in a few neurons, small
// random weights in the rest, written in the engine's network format.
#pragma once

#include <cstdint>
#include <vector>

std::vector<unsigned char> random_network_file(std::uint64_t seed);
