// The fixed settings of the image program, shared by its windows, visaro-cli
// and the store fuzzer, so that a genotype gives the same picture in each.
#pragma once

#include <cstdint>

// The seed of the one noise field: a genotype looks the same in every run of
// the program, and a favourite looks as it did when it was kept.
constexpr std::uint32_t ImageNoiseSeed = 1024;

// The population's ActivationIterations: the passes a network runs for each
// evaluation of a block. A genotype's stored MaxNodeDepth does not change it.
constexpr int ImageActivationIterations = 4;
