// Selection and reproduction: the parent selectors, the crossover and
// mutation-only rules and both breeding paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "uGenotypeText.h"
#include "uNEATRandom.h"
#include "uNeatClasses.h"
#include "uPopulationTestSupport.h"

namespace {

// One link and three free pairs: a mutation that adds a link always finds one.
constexpr const char* OneLink = R"(
  I 0
  I 1
  I 2
  O 3
  C 0 : 0 -> 3 0.5
)";

// The literal's first 0.5 is the link's weight, and 3 is the length of that text. std::to_string
// writes six decimals, so 0.5 and -1.0 come through unchanged.
std::string OneLinkWeighted(double weight) {
  return std::string(OneLink).replace(std::string(OneLink).find("0.5"), 3, std::to_string(weight));
}

std::string ThreeLinksWeighted(double weight) {
  const std::string w = std::to_string(weight);
  return "I 0\nI 1\nI 2\nO 3\nC 0 : 0 -> 3 " + w + "\nC 1 : 1 -> 3 " + w + "\nC 2 : 2 -> 3 " + w +
         "\n";
}

// So that no node or link the breeding takes from the cache is newly made:
// a new node draws its transfer function, which would shift every draw after it.
void WarmUpCache(TNEATPopulation& population) {
  // All at once: the cache hands out the objects it got back last.
  std::vector<std::unique_ptr<TGenotype>> spares;
  for (int i = 0; i < 100; ++i) spares.push_back(GenotypeFromText(population, ThreeLinksWeighted(1)));
  for (auto& spare : spares) spare->ClearGenes();
}

// Fixture for breeding from a chosen generation. Evaluate puts up genotypes with given fitness;
// BreedNextGeneration then leaves these in OldGenotypes and their children in Genotypes. SetUp
// warms the cache so that tests can predict the draws from the shared RandomGenerator.
class BreedingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDecimalSeparator('.');
    WarmUpCache(Population);
  }

  void Evaluate(const std::vector<std::string>& texts, const std::vector<double>& fitness) {
    SetGeneration(Population, texts);
    AssignFitness(Population, fitness);
    Population.EvaluateGeneration();
  }

  // Reaches the evaluated generation once the lists have been swapped, by breeding or by
  // SwapGenotypeLists; until then that generation is reached through Child.
  TGenotype* Parent(int index) { return (*Population.OldGenotypes)[index]; }
  TGenotype* Child(int index) { return (*Population.Genotypes)[index]; }

  TRecordingPlatform Platform;
  TInstalledPlatform Installed{Platform};
  TSeededRandom Seed{99};
  TTestPopulation Population;
};

TEST_F(BreedingTest, FitnessProportionalParentsHaveFitnessAndTheBestKeepsItsSlot) {
  Population.SelectionType = stFitProp;
  Evaluate(std::vector<std::string>(9, OneLink), {0, 0, 2, 0, 0, 0, 5, 0, 0});
  TGenotype* best = Population.BestIndividual;
  Population.BreedNextGeneration();

  ASSERT_EQ(Population.Genotypes->Count(), 9);
  EXPECT_EQ(Parent(6), best);
  EXPECT_TRUE(Child(6)->IsIdentical(*best));
  EXPECT_EQ(Child(6)->Fitness, 5);
  EXPECT_NE(Child(6), best);
  EXPECT_EQ(Population.Generation, 0);
  for (const TGenotype* child : *Population.Genotypes) EXPECT_TRUE(child->PhenotypePrepared);
  for (int draw = 0; draw < 500; ++draw) {
    const TGenotype* parent = Population.SelectParent(draw % 9, Parent(2));
    // Slot 2 is accepted although it is passed as the parent to exclude; what must not appear is
    // one of the seven genotypes with fitness 0.
    ASSERT_TRUE(parent == Parent(2) || parent == Parent(6));
  }
}

TEST_F(BreedingTest, CrossoverOfAParentWithItselfIsAlwaysMutated) {
  Population.SelectionType = stFitProp;
  Population.ReproduceMutateRate = 0;
  // Slot 4 alone has fitness, so it is both parents of each crossover. A certain link addition
  // makes a mutation show as a second link; slot 4 keeps the best's unmutated copy.
  Population.ConnectionAddChance = 1.0;
  Evaluate(std::vector<std::string>(9, OneLink), {0, 0, 0, 0, 1, 0, 0, 0, 0});
  Population.BreedNextGeneration();
  for (int slot = 0; slot < 9; ++slot)
    EXPECT_EQ(Child(slot)->ConnectList.Count(), slot == 4 ? 1 : 2) << "slot " << slot;
}

TEST_F(BreedingTest, ReproduceMutateRateChoosesBetweenMutationAndCrossover) {
  // Parents of one structure with weights no mix of two can reproduce; the
  // mutation leaves weights alone, so a child with weights of more than one
  // parent, or averaged ones, came from crossover.
  const std::vector<double> weights = {1, 10, 100, 1000, 10000, 100000, 1e6, 1e7};
  struct TCase {
    double Rate;
    bool CrossoverExpected;
  };
  for (const TCase testCase : {TCase{1.0, false}, TCase{0.0, true}}) {
    Population.SelectionType = stTournament;
    Population.ReproduceMutateRate = testCase.Rate;
    Population.ConnectionAddChance = 0;
    Population.ConnectionSplitChance = 0;
    Population.ConnectionWeightMutationChance = 0;
    std::vector<std::string> parents;
    for (double weight : weights) parents.push_back(ThreeLinksWeighted(weight));
    Evaluate(parents, {1, 2, 3, 4, 5, 6, 7, 8});
    Population.BreedNextGeneration();

    int mixed = 0;
    for (const TGenotype* child : *Population.Genotypes) {
      const double first = child->ConnectList[0]->Weight;
      const bool uniform =
          std::all_of(child->ConnectList.begin(), child->ConnectList.end(),
                      [&](const TConnect* connect) { return connect->Weight == first; });
      // Averaging the parents 1 and 10 on all links gives 5.5: uniform, but no parent's weight, so
      // it counts. A child with all its links from one parent is not counted, hence the check for
      // more than none.
      if (!uniform || std::find(weights.begin(), weights.end(), first) == weights.end()) ++mixed;
    }
    if (testCase.CrossoverExpected)
      EXPECT_GT(mixed, 0);
    else
      EXPECT_EQ(mixed, 0);
  }
}

// Two parents, slot by slot: the best is copied, the other slot gets one
// crossover child from two single-draw tournaments. The draws are followed
// with a second generator in the order the crossover rule makes them.
struct TCrossoverCase {
  // Fitness of slot 0, which has WeightX; FitnessY belongs to slot 1 and WeightY.
  double FitnessX;
  double FitnessY;
  bool MutateCrossed;
  double WeightMutationChance;
};

// googletest finds this overload through the argument's namespace and prints the parameter with
// it, so it has to stay in the same namespace as the struct.
void PrintTo(const TCrossoverCase& testCase, std::ostream* stream) {
  *stream << "fitness " << testCase.FitnessX << " and " << testCase.FitnessY << ", MutateCrossed "
          << testCase.MutateCrossed << ", weight mutation chance " << testCase.WeightMutationChance;
}

class BreedingCrossoverRuleTest : public BreedingTest,
                                  public ::testing::WithParamInterface<TCrossoverCase> {};

// Crossover can give 0.5, -1.0 or their average -0.25. These are distinct and exact in binary, so
// the weight tells which path was taken and can be compared without a tolerance.
constexpr double WeightX = 0.5;
constexpr double WeightY = -1.0;

// Mutated means a mutation that adds a link; WeightOnly means that branch was entered, whether or
// not the weight then changed. SameParent implies Mutated.
struct TCrossoverPrediction {
  bool SameParent = false;
  bool WeightOnly = false;
  bool Mutated = false;
  double Weight = 0;
};

// Takes two draws on either path: one chooses between a new weight from -1 to 1 and a shift of at
// most 2.5, the other sets the amount. A shift from -1.0 with a second draw of 0 gives -3.5, which
// is clamped to -3.
double FollowMutateWeight(TRandomGenerator& draws, double weight) {
  if (draws.NextReal() <= 0.1)
    weight = 2 * draws.NextReal() - 1;
  else
    weight += (2 * draws.NextReal() - 1) * 2.5;
  return std::clamp(weight, -3.0, 3.0);
}

// Recomputes the one crossover child with a generator of its own. Each draw the population makes
// has to be matched here in order, even where its value is of no use, or the later predictions
// shift.
TCrossoverPrediction FollowCrossoverRule(std::uint32_t seed, const TCrossoverCase& testCase) {
  const double fitness[] = {testCase.FitnessX, testCase.FitnessY};
  const double weight[] = {WeightX, WeightY};
  TRandomGenerator draws;
  draws.SetSeed(seed);
  draws.NextReal();  // against ReproduceMutateRate 0: crossover
  const int first = draws.NextInt(2);
  const int drawn = draws.NextInt(2);
  // The second tournament excludes the first parent; when its one draw is
  // excluded it falls back to the first genotype of the list.
  const int second = drawn == first ? 0 : drawn;
  // The first parent is the mother if strictly fitter; a tie makes the second one the mother.
  const int mother = fitness[first] > fitness[second] ? first : second;
  const int father = mother == first ? second : first;

  TCrossoverPrediction prediction;
  // Happens when both draws are 0. With both at 1 the fallback to slot 0 still gives two different
  // parents.
  prediction.SameParent = first == second;
  prediction.Weight = weight[mother];
  draws.NextReal();  // whether the output node comes from the father
  // Up to 0.5 the mother's weight stays and no further draw is made. Above it, a second draw up to
  // 0.4 averages the weights to -0.25 and a higher one takes the father's.
  if (draws.NextReal() > 0.5)
    prediction.Weight =
        draws.NextReal() <= 0.4 ? (weight[mother] + weight[father]) / 2 : weight[father];
  if (prediction.SameParent) {
    prediction.Mutated = true;
  } else if (draws.NextReal() < 0.2) {
    prediction.WeightOnly = true;
    // The fitness comparison must stay on the left: with unequal parents the population makes no
    // draw here, and the short circuit makes none either.
    if (fitness[first] == fitness[second] && draws.NextReal() <= testCase.WeightMutationChance)
      prediction.Weight = FollowMutateWeight(draws, prediction.Weight);
  } else {
    // Without MutateCrossed a child is mutated if it came out like the first parent, not like the
    // mother. On a tie between two parents, a child that kept the mother's weight stays unmutated.
    prediction.Mutated = testCase.MutateCrossed || prediction.Weight == weight[first];
  }
  return prediction;
}

TEST_P(BreedingCrossoverRuleTest, MotherMutationAndWeightOnlyBranchFollowTheDraws) {
  const TCrossoverCase& testCase = GetParam();
  int sameParent = 0, weightOnly = 0, mutated = 0, unmutated = 0;
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    TTestPopulation population;
    population.SelectionType = stTournament;
    population.TournamentSize = 1;
    population.ReproduceMutateRate = 0;
    population.ConnectionAddChance = 1.0;
    population.MutateCrossed = testCase.MutateCrossed;
    population.ConnectionWeightMutationChance = testCase.WeightMutationChance;
    SetGeneration(population, {OneLinkWeighted(WeightX), OneLinkWeighted(WeightY)});
    AssignFitness(population, {testCase.FitnessX, testCase.FitnessY});
    population.EvaluateGeneration();
    // Read from the population, not derived from the fitness, because equal values do not tell
    // which slot holds the best.
    const int bestSlot = population.BestIndividual == (*population.Genotypes)[0] ? 0 : 1;

    // Seeded after the setup and right before breeding, so that the first draw of breeding is the
    // first draw of the seed; a draw in between would break the match.
    RandomGenerator.SetSeed(seed);
    population.BreedNextGeneration();
    const TCrossoverPrediction expected = FollowCrossoverRule(seed, testCase);

    const TGenotype& copy = *(*population.Genotypes)[bestSlot];
    const TGenotype& child = *(*population.Genotypes)[1 - bestSlot];
    ASSERT_TRUE(copy.IsIdentical(*(*population.OldGenotypes)[bestSlot])) << "seed " << seed;
    ASSERT_EQ(child.FindConnect(0)->Weight, expected.Weight) << "seed " << seed;
    ASSERT_EQ(child.ConnectList.Count(), expected.Mutated ? 2 : 1) << "seed " << seed;
    sameParent += expected.SameParent;
    weightOnly += expected.WeightOnly;
    // Same-parent children are mutated too and already counted, so they are left out to prove this
    // branch by itself.
    mutated += expected.Mutated && !expected.SameParent;
    unmutated += !expected.Mutated && !expected.WeightOnly;
  }
  // Every branch of the rule was met.
  EXPECT_GT(sameParent, 0);
  EXPECT_GT(weightOnly, 0);
  EXPECT_GT(mutated, 0);
  if (!testCase.MutateCrossed) {
    EXPECT_GT(unmutated, 0);
  }
}

// Two ties, with the weight-only branch's mutation certain and then switched off, followed by
// either parent being fitter. In the third case the chance of 1.0 must have no effect, because the
// fitness differs.
INSTANTIATE_TEST_SUITE_P(BreedingRules, BreedingCrossoverRuleTest,
                         ::testing::Values(TCrossoverCase{1, 1, true, 1.0},
                                           TCrossoverCase{1, 1, false, 0.0},
                                           TCrossoverCase{2, 1, false, 1.0},
                                           TCrossoverCase{1, 2, true, 0.5}));

TEST_F(BreedingTest, FitnessProportionalSelectDrawsAndSubtracts) {
  Population.PopulationSize = 4;
  SetGeneration(Population, std::vector<std::string>(4, OneLink));
  const double fitness[] = {0.5, 0, 2, 1};
  for (int i = 0; i < 4; ++i) Child(i)->AdjustedFitness = fitness[i];
  for (double total : {3.5, 0.0}) {
    for (std::uint32_t seed = 1; seed <= 50; ++seed) {
      TRandomGenerator draws;
      draws.SetSeed(seed);
      double remainder = draws.NextReal() * total;
      if (!(remainder > 0)) remainder = 1.0;
      int expected = 0;
      while (remainder > 0) {
        expected = draws.NextInt(4);
        // The draw that uses up the remainder is the choice. With 1.75 left, index 0 leaves 1.25
        // and index 2 then gives -0.75, so 2 is chosen. Index 1 subtracts nothing and so cannot
        // end the loop.
        remainder -= fitness[expected];
      }
      RandomGenerator.SetSeed(seed);
      EXPECT_EQ(Population.FitnessProportionalSelect(*Population.Genotypes, total),
                Child(expected));
      // Equal generator states show that the same number of draws was made, not just the same
      // choice.
      EXPECT_EQ(RandomGenerator.Seed(), draws.Seed()) << "seed " << seed;
    }
  }
}

TEST_F(BreedingTest, FitnessProportionalSelectWithoutPositiveFitnessDrawsUniformly) {
  SetGeneration(Population, std::vector<std::string>(4, OneLink));
  for (TGenotype* genotype : *Population.Genotypes) genotype->AdjustedFitness = 0;
  std::set<const TGenotype*> chosen;
  for (std::uint32_t seed = 1; seed <= 100; ++seed) {
    TRandomGenerator draws;
    draws.SetSeed(seed);
    // The draw for the remainder is still made, then a single index decides. Subtracting zeros
    // would never use the remainder up, whatever total is passed in.
    draws.NextReal();
    const int expected = draws.NextInt(4);
    RandomGenerator.SetSeed(seed);
    const TGenotype* genotype = Population.FitnessProportionalSelect(*Population.Genotypes, 5.0);
    EXPECT_EQ(genotype, Child(expected));
    EXPECT_EQ(RandomGenerator.Seed(), draws.Seed());
    chosen.insert(genotype);
  }
  EXPECT_EQ(chosen.size(), 4u);
}

TEST_F(BreedingTest, SelectorsOnAnEmptyListFail) {
  TGenotypeList empty;
  try {
    Population.FitnessProportionalSelect(empty, 1);
    FAIL() << "no failure";
  } catch (const EAssertionFailed& error) {
    EXPECT_EQ(error.Message(), "GenotypeList can't be empty!");
  }
  try {
    Population.TournamentSelect(empty, 3, nullptr);
    FAIL() << "no failure";
  } catch (const EAssertionFailed& error) {
    EXPECT_EQ(error.Message(), "There are no genotypes in the list!");
  }
}

// The first seed whose first draws of Random(n) are the wanted indexes.
std::uint32_t SeedDrawing(const std::vector<int>& wanted, int n) {
  // No upper limit: the search ends when a seed fits. Three wanted indexes out of 4 take about 4 *
  // 4 * 4 = 64 tries on average.
  for (std::uint32_t seed = 1;; ++seed) {
    TRandomGenerator draws;
    draws.SetSeed(seed);
    // all_of goes through the list in order, so each index is held against its own draw. An empty
    // list matches at once and gives seed 1.
    if (std::all_of(wanted.begin(), wanted.end(),
                    [&](int index) { return draws.NextInt(n) == index; }))
      return seed;
  }
}

TEST_F(BreedingTest, TournamentKeepsTheEarlierOfEqualDrawsAndSkipsExclude) {
  SetGeneration(Population, std::vector<std::string>(4, OneLink));
  const double fitness[] = {1, 3, 3, 2};
  for (int i = 0; i < 4; ++i) Child(i)->AdjustedFitness = fitness[i];
  struct TCase {
    std::vector<int> Draws;
    int ExcludeIndex;
    int Expected;
  };
  // Fitness is 1, 3, 3, 2. In the fourth case slot 1 is excluded, so slot 2 beats slot 3 by 3 to
  // 2; in the fifth both draws of slot 3 are skipped and slot 0 remains.
  const TCase cases[] = {
      {{3}, -1, 3},       {{2}, 2, 0},  // the single draw was excluded: the first of the list
      {{2, 1, 0}, -1, 2},               // 2 and 1 tie: the earlier draw stays
      {{1, 2, 3}, 1, 2},  {{0, 3, 3}, 3, 0}, {{}, -1, 0},  // no draws at all
  };
  for (const TCase& testCase : cases) {
    const std::uint32_t seed = SeedDrawing(testCase.Draws, 4);
    RandomGenerator.SetSeed(seed);
    TGenotype* exclude = testCase.ExcludeIndex < 0 ? nullptr : Child(testCase.ExcludeIndex);
    EXPECT_EQ(Population.TournamentSelect(*Population.Genotypes,
                                          static_cast<int>(testCase.Draws.size()), exclude),
              Child(testCase.Expected));
    TRandomGenerator after;
    after.SetSeed(seed);
    // An excluded draw is used up and not repeated: the number of draws equals the tournament
    // size.
    for (std::size_t i = 0; i < testCase.Draws.size(); ++i) after.NextInt(4);
    EXPECT_EQ(RandomGenerator.Seed(), after.Seed());
  }
}

TEST_F(BreedingTest, LocalTournamentDrawsFromAWrappedWindowAroundTheSlot) {
  Population.SelectionType = stLocalTournament;
  Evaluate(std::vector<std::string>(9, OneLink), {1, 2, 3, 4, 5, 6, 7, 8, 9});
  // LocalTournamentSelect draws from OldGenotypes, so the evaluated list has to be moved there
  // first.
  Population.SwapGenotypeLists();
  Population.TournamentSize = 1;
  ASSERT_EQ(Population.TournamentRange, 14);
  std::multiset<int> slots;
  for (std::uint32_t seed = 1; seed <= 2000; ++seed) {
    TRandomGenerator draws;
    draws.SetSeed(seed);
    // Slot 0's window is -7 .. 6: slots 2 .. 8, then 0 .. 6.
    const int offset = draws.NextInt(14) - 7;
    RandomGenerator.SetSeed(seed);
    const TGenotype* chosen = Population.LocalTournamentSelect(0, nullptr);
    ASSERT_EQ(chosen, Parent(offset < 0 ? offset + 9 : offset)) << "seed " << seed;
    slots.insert(Population.OldGenotypes->IndexOf(chosen));
  }
  // The 14 offsets cover slots 2 to 6 twice and the other four once. Of 2000 draws that is about
  // 2000 / 14 = 143 for a single slot and 286 for a double one.
  for (int slot : {0, 1, 7, 8}) EXPECT_LT(slots.count(slot), 300u) << slot;
  for (int slot = 2; slot <= 6; ++slot) EXPECT_GT(slots.count(slot), 200u) << slot;
}

TEST_F(BreedingTest, LocalTournamentPicksByFitnessAndFallsBackToItsSlot) {
  Population.SelectionType = stLocalTournament;
  Evaluate(std::vector<std::string>(9, OneLink), {1, 2, 3, 4, 5, 6, 7, 8, 9});
  Population.SwapGenotypeLists();
  // Every draw is the slot itself, and it is excluded.
  Population.TournamentRange = 1;
  // An excluded genotype can thus be returned: with no other candidate the slot's own parent is
  // the fallback.
  EXPECT_EQ(Population.LocalTournamentSelect(4, Parent(4)), Parent(4));
  Population.TournamentSize = 0;
  EXPECT_EQ(Population.LocalTournamentSelect(5, nullptr), Parent(5));
  // With the window over the whole ring, the fittest of 100 draws is slot 8.
  Population.TournamentSize = 100;
  Population.TournamentRange = 9;
  // Nine slots around slot 4 are 0 to 8, so nothing wraps. The chance that 100 draws miss a given
  // slot is (8/9)^100, about 0.000008.
  EXPECT_EQ(Population.LocalTournamentSelect(4, nullptr), Parent(8));
  EXPECT_EQ(Population.LocalTournamentSelect(4, Parent(8)), Parent(7));
}

TEST_F(BreedingTest, LocalTournamentWiderThanTheRingFailsWithAnIndexError) {
  Population.SelectionType = stLocalTournament;
  Evaluate(std::vector<std::string>(9, OneLink), {1, 2, 3, 4, 5, 6, 7, 8, 9});
  Population.SwapGenotypeLists();
  Population.TournamentRange = 40;
  Population.TournamentSize = 50;
  // Slot 0's window is -20 to 19 and wrapping adds the ring's size of 9 once, so -20 becomes -11,
  // still no valid index. Fifty draws make it all but certain that one falls outside.
  EXPECT_THROW(Population.LocalTournamentSelect(0, nullptr), EListError);
}

TEST_F(BreedingTest, AFailedBreedingLeavesTheEvaluatedGenerationAsThePopulation) {
  Population.SelectionType = stFitProp;
  // One more slot than parents: with no older generation the breeding fails
  // after every parent has a child, and with one (the second round), when it
  // clears that.
  for (const char* round : {"no older generation", "an older generation"}) {
    // The text just names the pass. What differs is the state: the successful breeding at the end
    // of the first pass leaves an older generation behind for the second.
    SCOPED_TRACE(round);
    Evaluate(std::vector<std::string>(9, OneLink), {0, 1, 2, 0, 0, 0, 5, 0, 0});
    const std::vector<TGenotype*> evaluated(Population.Genotypes->begin(),
                                            Population.Genotypes->end());
    ++Population.PopulationSize;
    EXPECT_ANY_THROW(Population.BreedNextGeneration());
    EXPECT_EQ(std::vector<TGenotype*>(Population.Genotypes->begin(), Population.Genotypes->end()),
              evaluated);
    EXPECT_TRUE(Population.OldGenotypes->Empty());
    // And the next try breeds from it.
    Population.PopulationSize = 9;
    Population.BreedNextGeneration();
    EXPECT_EQ(
        std::vector<TGenotype*>(Population.OldGenotypes->begin(), Population.OldGenotypes->end()),
        evaluated);
    EXPECT_EQ(Population.Genotypes->Count(), 9);
  }
}

TEST_F(BreedingTest, SelectParentIsNotAskedUnderSpeciation) {
  Population.SelectionType = stSpecies;
  try {
    Population.SelectParent(0, nullptr);
    FAIL() << "no failure";
  } catch (const EAssertionFailed& error) {
    EXPECT_EQ(error.Message(), "SelectParent is not used with species selection!");
  }
}

// Species breeding from species set up by hand, every child a mutated copy
// (ReproduceMutateRate 1) that gains a link, unless it is the champion's copy.
class BreedingBySpeciesTest : public BreedingTest {
 protected:
  struct TSpeciesCase {
    int MemberCount;
    bool HoldsBest;
    bool Dead;
    int Offspring;
  };

  void SetUp() override {
    BreedingTest::SetUp();
    Population.SelectionType = stSpecies;
    Population.ReproduceMutateRate = 1.0;
    Population.ConnectionAddChance = 1.0;
  }

  // One culled member per species, the champion; OldGenotypes holds them.
  void MakeSpecies(const std::vector<TSpeciesCase>& cases) {
    Population.SwapGenotypeLists();
    for (const TSpeciesCase& testCase : cases) {
      // release() gives up the unique_ptr's ownership, because the genotype goes into OldGenotypes
      // as a bare pointer.
      TGenotype* member = GenotypeFromText(Population, OneLink).release();
      member->Fitness = member->AdjustedFitness = 1;
      Population.OldGenotypes->Add(member);
      auto* species = new TSpecies(&Population);
      species->AddGenotype(member);
      // Written by hand because the list holds a single member; the copy rule is tested against
      // this number.
      species->MemberCount = testCase.MemberCount;
      species->DeadSpecies = testCase.Dead;
      species->ExpectedOffspringCount = testCase.Offspring;
      species->CalculateAdjustedFitnessSum();
      Population.SpeciesList.Add(species);
      if (testCase.HoldsBest) Population.BestIndividual = member;
    }
    Population.TotalAdjustedFitness = static_cast<double>(cases.size());
  }
};

TEST_F(BreedingBySpeciesTest, ChampionCopiesNeedABigSpeciesOrTheBest) {
  // A species of 5 gets an unmutated copy of its champion and one of 4 does not; of the two with
  // 3, the one holding the best does. The dead species and the one without offspring yield
  // nothing, so 1 + 1 + 1 + 1 + 2 = 6 fills the population exactly.
  MakeSpecies({{5, false, false, 1},
               {3, false, false, 1},
               {3, true, false, 1},
               {4, false, false, 1},
               {5, false, true, 1},
               {5, false, false, 0},
               {6, false, false, 2}});
  Population.PopulationSize = 6;
  Population.BreedBySpecies();

  ASSERT_EQ(Population.Genotypes->Count(), 6);
  const int expectedLinks[] = {1, 2, 1, 2, 1, 2};
  // Jumps from 3 to 6 because species 4 and 5 leave no child. Species 6 has its champion copied
  // once, and its second child is mutated.
  const int parentOf[] = {0, 1, 2, 3, 6, 6};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(Child(i)->ConnectList.Count(), expectedLinks[i]) << "child " << i;
    if (expectedLinks[i] == 1) {
      EXPECT_TRUE(Child(i)->IsIdentical(*Parent(parentOf[i]))) << "child " << i;
    }
  }
  for (const TSpecies* species : Population.SpeciesList) {
    if (!species->DeadSpecies) {
      EXPECT_EQ(species->ExpectedOffspringCount, 0);
    }
  }
}

TEST_F(BreedingBySpeciesTest, MissingChildrenAreMutatedCopiesOfTheChildren) {
  MakeSpecies({{5, true, false, 1}, {5, false, false, 1}});
  Population.PopulationSize = 5;
  Population.BreedBySpecies();
  ASSERT_EQ(Population.Genotypes->Count(), 5);
  // The first two children are the champions' copies with one link. A filler gains a link on top
  // of the child it copies, so it has at least 2.
  for (int i = 2; i < 5; ++i) EXPECT_GE(Child(i)->ConnectList.Count(), 2) << "child " << i;
}

TEST_F(BreedingBySpeciesTest, NoOffspringAtAllLeavesNothingToCopy) {
  MakeSpecies({{5, true, false, 0}});
  Population.PopulationSize = 3;
  try {
    Population.BreedBySpecies();
    FAIL() << "no failure";
  } catch (const EAssertionFailed& error) {
    // The same message as from FitnessProportionalSelect on an empty list: there is no child to
    // choose as the source of a filler.
    EXPECT_EQ(error.Message(), "GenotypeList can't be empty!");
  }
  EXPECT_TRUE(Population.Genotypes->Empty());
}

// Whole generations under every scheme: the children fill the population
// exactly, the best parent survives unchanged, the offspring counts are spent.
TEST_F(BreedingTest, EverySchemeBreedsAFullGenerationWithTheBestParentInIt) {
  for (TSelectionType selection : {stSpecies, stFitProp, stTournament, stLocalTournament}) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
      TTestPopulation population;
      RandomGenerator.SetSeed(seed);
      population.SelectionType = selection;
      population.PopulationSize = 30;
      population.InputNodeCount = 3;
      population.ConnectionAddChance = 0.3;
      population.ConnectionSplitChance = 0.3;
      // Positive for any genotype, so the selectors have fitness to work with. A size of 10 with 2
      // hidden nodes gives 1 + 3 + 1 = 5.
      population.OnCalculateFitness = [](TNEATPopulation&, TGenotype& genotype) {
        return 1.0 + genotype.GetSize() % 7 + 0.5 * genotype.GetHiddenNodeCount();
      };
      population.CreateInitialPopulation();
      for (int generation = 0; generation < 25; ++generation) {
        population.EvaluateGeneration();
        const TGenotype* best = population.BestIndividual;
        population.BreedNextGeneration();
        ASSERT_EQ(population.Genotypes->Count(), 30) << "seed " << seed << ", scheme " << selection;
        // Searched for in all slots, because breeding by species places children in species order
        // and not in their parents' slots.
        ASSERT_TRUE(std::any_of(population.Genotypes->begin(), population.Genotypes->end(),
                                [&](const TGenotype* child) { return child->IsIdentical(*best); }))
            << "seed " << seed << ", scheme " << selection;
        for (const TSpecies* species : population.SpeciesList)
          ASSERT_EQ(species->ExpectedOffspringCount, 0);
        for (const TGenotype* child : *population.Genotypes)
          for (const TConnect* connect : child->ConnectList) ASSERT_TRUE(connect->IsValid());
      }
      EXPECT_EQ(population.SpeciesList.Empty(), selection != stSpecies);
    }
  }
}

}  // namespace
