// The image program's constants, shared by the windows, visaro-cli and the
// fuzzer, so that all of them draw the same pictures.
#pragma once

#include <cstdint>

// The seed of the noise field every image is drawn with.
inline constexpr std::uint32_t ImageNoiseSeed = 1024;
// The network passes per block.
inline constexpr int ImageActivationIterations = 4;
