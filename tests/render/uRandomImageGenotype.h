// Random image genotypes for comparing the two render paths, and a snapshot
// of everything a render leaves in a genotype.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "uNeatClasses.h"

struct TRandomNetworkShape {
  int InputCount = 4;
  int HiddenCount = 3;
  int LinkCount = 12;
  double MaxWeight = 8;
  double DisabledChance = 0.15;
  double DelayChance = 0.2;
  double SelfLinkChance = 0.3;
  // Hidden nodes added after the others that read only the inputs listed in
  // BlockFreeTails (the bias, inputs nobody feeds, colour selectors) and
  // each other, and feed the other computed nodes: their values do not
  // depend on the block. None by default, which leaves every draw as it was.
  int BlockFreeNodes = 0;
  std::vector<int> BlockFreeTails;
};

// Inputs 0 .. InputCount-1, output InputCount, hidden nodes after it, each
// non-input node with a random one of the registered transfer functions;
// links between random nodes (recurrent ones and self-links included) with
// weights up to +-MaxWeight, some delayed, some disabled; then the block-free
// nodes. Prepared, with a MaxNodeDepth between 1 and 4.
std::unique_ptr<TGenotype> RandomImageGenotype(TNEATPopulation& population, std::uint32_t seed,
                                               const TRandomNetworkShape& shape);

// Node values, old values, flags, the input cursor and the delay lines.
struct TActivationState {
  std::int32_t InputCursor = 0;
  std::vector<double> Values;
  std::vector<double> OldValues;
  std::vector<bool> BiasFlags;
  std::vector<double> DelayBuffers;
  bool operator==(const TActivationState&) const = default;
};

TActivationState ActivationStateOf(const TGenotype& genotype);
std::string DescribeDifference(const TActivationState& expected, const TActivationState& actual);
