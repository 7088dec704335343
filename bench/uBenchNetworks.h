// The networks the render benchmarks draw: "Small" as the main window's
// restart makes them (the initial network, one split link, self-links),
// "Large" with 15 hidden nodes and 40 links; and the noise every image is
// drawn with.
#pragma once

#include <cstdint>
#include <memory>

#include "Noise.h"
#include "uNeatClasses.h"

// A population of the image program's settings, shared by the benchmarks.
TNEATPopulation& BenchPopulation();
const TNoise& BenchNoise();
std::unique_ptr<TGenotype> RestartNetwork(int inputs, std::uint32_t seed);
std::unique_ptr<TGenotype> LargeNetwork(int inputs, std::uint32_t seed);
