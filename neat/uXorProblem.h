// The engine's sample problem, XOR, on which visaro-cli and visaro-bench
// evolve networks: a bias input fed 1 and two operand inputs, one output read
// as 0 .. 1.
#pragma once

#include "uNeatClasses.h"

inline constexpr int XorInputCount = 3;
inline constexpr double XorMaxFitness = 4.0;

// 4 minus the squared errors summed over the four cases; the output of the
// network, -1 .. 1, is mapped to 0 .. 1 first.
inline double XorFitness(TGenotype& genotype) {
  struct TCase {
    double A, B, Expected;
  };
  static constexpr TCase cases[] = {{0, 0, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}};
  double error = 0;
  for (const TCase& testCase : cases) {
    genotype.ResetValues();
    genotype.SetInputValue(0, 1.0);
    genotype.SetInputValue(1, testCase.A);
    genotype.SetInputValue(2, testCase.B);
    genotype.Iterate(-1);
    const double output = (genotype.GetOutputValue(0) + 1) / 2;
    error += (output - testCase.Expected) * (output - testCase.Expected);
  }
  return XorMaxFitness - error;
}

// Gives the population XOR's inputs, its one transfer function and its
// fitness. The first input is marked as the bias, as the image program marks
// its own: links from a constant are not worth splitting. Its networks are
// made of Sigmoid nodes alone, whatever else the host registers.
inline void SetUpXorPopulation(TNEATPopulation& population) {
  population.TransferFunctionChoice = TTransferFunctionChoice::Named({"Sigmoid"});
  population.InputNodeCount = XorInputCount;
  population.OutputNodeCount = 1;
  population.OnPrepareInitialGenotype = [](TNEATPopulation&, TGenotype& genotype) {
    genotype.FindNode(0)->IsBias = true;
  };
  population.OnCalculateFitness = [](TNEATPopulation&, TGenotype& genotype) {
    return XorFitness(genotype);
  };
}
