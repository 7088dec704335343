// The render benchmarks' fixtures, shared with the export benchmarks.
#pragma once

#include <cstdint>
#include <memory>

#include "Noise.h"
#include "uNeatClasses.h"

// 15 hidden nodes and 40 links, all transfer functions drawn from the seed.
std::unique_ptr<TGenotype> LargeBenchNetwork(int inputs, std::uint32_t seed);
const TNoise& RenderBenchNoise();
