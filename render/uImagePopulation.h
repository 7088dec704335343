// A population as the image program draws with, for the code that runs it
// without a window (the benchmarks, the store fuzzer): no owner, no fitness
// monitor, and the program's ActivationIterations.
#pragma once

#include "uImageProgram.h"
#include "uNeatClasses.h"

class TImagePopulation : public TNEATPopulation {
 public:
  TImagePopulation() : TNEATPopulation(nullptr) {
    UseFitnessMonitor = false;
    ActivationIterations = ImageActivationIterations;
  }
};
