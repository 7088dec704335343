// What the mutation tests share: a population whose chances can force the
// step a test wants, and the genotypes that more than one concern works on.
#pragma once

#include "uGenotypeFixture.h"

class MutationTest : public GenotypeFixture {
 protected:
  // Empty registries and counters from 0, as for a table's next case.
  void StartOver() {
    Population.ClearGenotypes();
    Population.NextNodeID = 0;
    Population.NextInnovation = 0;
  }

  // Mutate's own two draws, after which the chances below force the step.
  static void SkipStepChoice(TRandomGenerator& generator) {
    generator.NextReal();
    generator.NextReal();
  }
  void ForceSplitStep() {
    Population.ConnectionAddChance = -1;
    Population.ConnectionSplitChance = 1;
  }
  void ForceWeightStep() {
    Population.ConnectionAddChance = -1;
    Population.ConnectionSplitChance = -1;
  }

  // The draws of a split that keeps the old delay: transfer function, delay
  // choice, the second link's delay.
  static bool SplitKeepingDelay(TRandomGenerator& generator) {
    generator.NextInt(TransferFunctionList->Count());
    if (generator.NextReal() >= 0.8) return false;
    generator.NextReal();
    return true;
  }
};

// Fewer than 15 enabled links, so the split step scans them in innovation
// order. Node 0 is meant as the bias: tests set its IsBias.
inline constexpr const char* ScanFixture = R"(
  I 0
  I 1
  I 2
  O 3
  H 4 Sigmoid 50
  C 0 : 0 -> 3 0.7
  C 1 : 1 -> 3 0.5 off
  C 2 : 1 -> 4 0
  C 3 : 2 -> 4 -0.4
  C 4 : 4 -> 3 0.9
  C 5 : 3 -> 3 0.2
)";

// Three links, one of them disabled, and a hidden node: every draw of the
// weight step has something to act on.
inline constexpr const char* WeightFixture = R"(
  I 0
  I 1
  O 2
  H 3 Sigmoid 50
  C 0 : 0 -> 2 0.5
  C 1 : 1 -> 2 -0.5 off
  C 2 : 0 -> 3 1.5
)";

// Link 0 carries a delay, so that a split can show whether it is kept.
inline constexpr const char* SplitFixture = R"(
  I 0
  I 1
  O 2
  C 0 : 0 -> 2 0.5 d=2
  C 1 : 1 -> 2 -0.7
)";
