// The networks the engine, renderer, export and animation benchmarks
// evaluate, built the same way for all so that their figures can be set side
// by side: "Small" as the main window's restart makes them (the initial
// network, one split link, self-links), "Large" with 15 hidden nodes and 40
// links; and the noise every image is drawn with.
#pragma once

#include <cstdint>
#include <memory>

#include "Noise.h"
#include "uImagePopulation.h"
#include "uNeatClasses.h"

enum TBenchTransferFunctions {
  // Every node keeps the transfer function the initial network gives it.
  btInitial,
  // Every initial node draws its transfer function, as a restart does.
  btRandom,
};

// The main window's restart, built by hand: the initial network of Inputs
// inputs and one output, its first link split by a hidden node at YPos 50,
// and self-links on the output and the hidden node; MaxNodeDepth 3, prepared.
std::unique_ptr<TGenotype> RestartNetwork(TNEATPopulation& population, int inputs,
                                          TBenchTransferFunctions transferFunctions);

// How a restart network grows into a large one.
struct TNetworkGrowth {
  int HiddenNodes;
  // The YPos of the first new hidden node; each next one sits 10 further
  // from the inputs.
  double FirstYPos;
  int Links;
  // The new links' weights are the population's random weight times this.
  double WeightScale;
};

// Adds hidden nodes up to Growth.HiddenNodes, then random links (none into
// an input, none twice) up to Growth.Links, and prepares the network.
void GrowNetwork(TGenotype& genotype, TNEATPopulation& population, const TNetworkGrowth& growth);

// A population of the image program's settings, shared by the benchmarks,
// and the program's noise.
TImagePopulation& BenchPopulation();
const TNoise& BenchNoise();
// RestartNetwork on BenchPopulation with the generator seeded by Seed.
std::unique_ptr<TGenotype> RestartNetwork(int inputs, std::uint32_t seed);
// That network grown to 15 hidden nodes and 40 links.
std::unique_ptr<TGenotype> LargeNetwork(int inputs, std::uint32_t seed);
// A genotype file of bench/data (LargeMorphA.xml, LargeMorphB.xml: large
// networks evolved with Coords and Perlin noise for colour) on
// BenchPopulation, prepared.
std::unique_ptr<TGenotype> FixtureNetwork(const char* name);
