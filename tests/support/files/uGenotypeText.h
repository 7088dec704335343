// Genotypes written as text, so that a test's fixture can be checked by eye:
//
//   I 0                 input node 0 (Sigmoid, YPos 0)
//   O 2 Gaussian        output node 2 with Gaussian (YPos 100)
//   H 3 Sigmoid 50      hidden node 3 at YPos 50 (default 50)
//   C 4 : 0 -> 3 0.5    link with InnovationID 4 from node 0 to node 3, weight 0.5
//   C 5 : 3 -> 2 -1 d=2 off    ... with Delay 2, disabled
//   depth 3             MaxNodeDepth (default: the number of distinct YPos)
//
// The population's NextNodeID and NextInnovation are raised past every ID
// used, and the genotype is prepared.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "uNeatClasses.h"

std::unique_ptr<TGenotype> GenotypeFromText(TNEATPopulation& population, std::string_view text);

// Every gene with every bit of its floats (shortest exact text), one line
// each, for comparing two genotypes gene for gene: nodes with their
// transfer function, kind, bias mark and positions, links with weight,
// delay and Enabled, and MaxNodeDepth.
std::string ExactGenesText(const TGenotype& genotype);

// A population as the engine's tests want it: no monitor, no owner.
class TTestPopulation : public TNEATPopulation {
 public:
  TTestPopulation() : TNEATPopulation(nullptr) { UseFitnessMonitor = false; }
};

// Seeds the process-wide generator for a test and restores the old state.
class TSeededRandom {
 public:
  explicit TSeededRandom(std::uint32_t seed);
  ~TSeededRandom();
  TSeededRandom(const TSeededRandom&) = delete;
  TSeededRandom& operator=(const TSeededRandom&) = delete;

 private:
  std::uint32_t FSavedState;
};
