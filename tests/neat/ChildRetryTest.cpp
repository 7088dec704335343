// A population told to refuse some children breeds those slots again: the
// hook "Replace plain images" uses. Accepting every child breeds exactly
// what no hook breeds.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "uGenotypeText.h"
#include "uNEATRandom.h"
#include "uNeatClasses.h"
#include "uTransferFunctionClasses.h"

namespace {

struct TBred {
  std::vector<std::string> Children;
  int Asked = 0;
};

// Three generations of six genotypes, the even slots rated.
TBred Breed(const std::function<bool(TGenotype&)>& accept, int retryLimit) {
  RegisterAllTransferFunctions();
  CacheHandler.FreeAll();
  TTestPopulation population;
  population.PopulationSize = 6;
  population.InputNodeCount = 3;
  population.SelectionType = stFitProp;
  population.ConnectionSplitChance = 0.2;
  population.ConnectionAddChance = 0.2;
  population.OnCalculateFitness = [](TNEATPopulation& p, TGenotype&) {
    return p.CurrentGenotypeIndex % 2 == 0 ? 1.0 + p.CurrentGenotypeIndex : 0.0;
  };
  TBred bred;
  if (accept) {
    population.OnAcceptChild = [&](TGenotype& child) {
      ++bred.Asked;
      EXPECT_TRUE(child.PhenotypePrepared);
      return accept(child);
    };
  }
  population.ChildRetryLimit = retryLimit;
  TSeededRandom seed(2024);
  population.CreateInitialPopulation();
  for (int generation = 0; generation < 3; ++generation) {
    population.EvaluateGeneration();
    population.BreedNextGeneration();
    // New links are matched against this breeding's registry: it holds only
    // links of children that were kept, never one of a child that went.
    std::set<const TGenotype*> kept(population.Genotypes->begin(), population.Genotypes->end());
    for (const TConnect* connect : population.InnovationList)
      EXPECT_TRUE(kept.contains(connect->Genotype)) << "generation " << generation;
  }
  for (const TGenotype* genotype : *population.Genotypes)
    bred.Children.push_back(genotype->AsText());
  population.ClearGenotypes();
  return bred;
}

TEST(ChildRetryTest, AcceptingEveryChildBreedsAsWithoutTheHook) {
  const TBred plain = Breed(nullptr, 0);
  const TBred accepted = Breed([](TGenotype&) { return true; }, 5);
  EXPECT_EQ(accepted.Children, plain.Children);
  // Every slot but the best's, which keeps its parent unchanged.
  EXPECT_EQ(accepted.Asked, 3 * 5);
}

TEST(ChildRetryTest, ARefusedChildIsBredAgainUpToTheLimit) {
  const TBred refused = Breed([](TGenotype&) { return false; }, 3);
  EXPECT_EQ(refused.Asked, 3 * 5 * 3);
  const TBred unlimited = Breed([](TGenotype&) { return false; }, 0);
  EXPECT_EQ(unlimited.Asked, 0);
}

// Refusing children with a hidden node keeps the ones without, while the
// limit allows.
TEST(ChildRetryTest, TheAcceptedChildIsTheOneKept) {
  const auto withoutHidden = [](TGenotype& child) { return child.GetHiddenNodeCount() == 0; };
  const TBred bred = Breed(withoutHidden, 1000);
  for (const std::string& child : bred.Children)
    EXPECT_EQ(child.find("Hidden"), std::string::npos) << child;
}

}  // namespace
