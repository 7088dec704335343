// Speciation: assigning genotypes to species, fitness sharing, stagnation,
// offspring counts, culling and the adjustment of the species threshold.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "uGenotypeText.h"
#include "uNEATRandom.h"
#include "uNeatClasses.h"
#include "uPopulationTestSupport.h"

namespace {

// Three networks three or more apart from each other (relatedness counts a
// disjoint node or link as 1), and two close to Base.
constexpr const char* Base = R"(
  I 0
  I 1
  O 2
  C 0 : 0 -> 2 0.5
  C 1 : 1 -> 2 0.5
)";
// Has the same genes as Base and differs in one weight only, so it tests the weight part of the
// relatedness on its own.
constexpr const char* BaseHeavier = R"(
  I 0
  I 1
  O 2
  C 0 : 0 -> 2 1.5
  C 1 : 1 -> 2 0.5
)";
// One additional link puts it at exactly 1.0 from Base.
constexpr const char* BaseSelfLinked = R"(
  I 0
  I 1
  O 2
  C 0 : 0 -> 2 0.5
  C 1 : 1 -> 2 0.5
  C 6 : 2 -> 2 0.5
)";
// Node 3 and links 2 and 3 are missing in Base, which makes a distance of 3. Switching link 0 off
// adds nothing to it.
constexpr const char* SplitFirst = R"(
  I 0
  I 1
  O 2
  H 3
  C 0 : 0 -> 2 0.5 off
  C 1 : 1 -> 2 0.5
  C 2 : 0 -> 3 1
  C 3 : 3 -> 2 0.5
)";
// Shares no split gene with SplitFirst: nodes 3 and 4 and links 2 to 5 are all unmatched, six in
// total.
constexpr const char* SplitSecond = R"(
  I 0
  I 1
  O 2
  H 4
  C 0 : 0 -> 2 0.5
  C 1 : 1 -> 2 0.5 off
  C 4 : 1 -> 4 1
  C 5 : 4 -> 2 0.5
)";

class SpeciationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDecimalSeparator('.');
    Population.SelectionType = stSpecies;
  }

  // Runs one complete generation. The species list carries over from call to call, so repeated
  // calls within a test act as successive generations.
  void Evaluate(const std::vector<std::string>& texts, const std::vector<double>& fitness) {
    SetGeneration(Population, texts);
    AssignFitness(Population, fitness);
    Population.EvaluateGeneration();
  }

  TGenotype* Genotype(int index) { return (*Population.Genotypes)[index]; }
  TSpecies* Species(int index) { return Population.SpeciesList[index]; }

  // Creates a species with a defining member but no genotypes, which is all FindSpecies needs, as
  // it compares against the defining member.
  TSpecies* AddSpecies(const char* definingMember) {
    auto* species = new TSpecies(&Population);
    species->DefiningMember = GenotypeFromText(Population, definingMember);
    Population.SpeciesList.Add(species);
    return species;
  }

  // A species of members with these fitness values (and AdjustedFitness the
  // same), kept alive by the test.
  TSpecies* SpeciesWithMembers(const std::vector<double>& fitness) {
    auto* species = new TSpecies(&Population);
    Population.SpeciesList.Add(species);
    for (double value : fitness) {
      Members.push_back(GenotypeFromText(Population, Base));
      Members.back()->Fitness = value;
      Members.back()->AdjustedFitness = value;
      // Fitness has to be set before this call, because the species picks its champion while
      // genotypes are being added.
      species->AddGenotype(Members.back().get());
    }
    return species;
  }

  TRecordingPlatform Platform;
  TInstalledPlatform Installed{Platform};
  TSeededRandom Seed{2024};
  TTestPopulation Population;
  // The species only point to these genotypes. Being declared after Population, they are destroyed
  // before the population they were made for.
  std::vector<std::unique_ptr<TGenotype>> Members;
};

TEST_F(SpeciationTest, NewSpeciesDrawsItsColourAndHasNothingElse) {
  TRandomGenerator mirror;
  // Copies the seed before the species is built. Equal seeds afterwards prove that construction
  // makes exactly one draw, so adding another would shift every later random result.
  mirror.SetSeed(RandomGenerator.Seed());
  TSpecies species(&Population);
  EXPECT_EQ(species.Color, mirror.NextInt(16777216));
  EXPECT_EQ(RandomGenerator.Seed(), mirror.Seed());
  EXPECT_EQ(species.NEATPopulation, &Population);
  EXPECT_EQ(species.Champion, nullptr);
  EXPECT_EQ(species.DefiningMember, nullptr);
  EXPECT_TRUE(species.Genotypes.Empty());
}

TEST_F(SpeciationTest, FindSpeciesPrefersTheHintWhileItIsCloseEnough) {
  TSpecies* oldest = AddSpecies(Base);
  TSpecies* hinted = AddSpecies(BaseSelfLinked);
  auto genotype = GenotypeFromText(Population, Base);

  genotype->SpeciesHint = hinted;
  // The oldest species matches perfectly at distance 0, yet the hinted one at 1.0 wins: a hint
  // only has to be close enough, not closest.
  EXPECT_EQ(Population.FindSpecies(*genotype), hinted);

  // Too far from the hint: the oldest fitting species takes it.
  Population.MinSpeciesRelatedness = 1.0;
  // The distance to the hinted species equals the threshold of 1.0, so a genotype belongs to a
  // species only strictly below the threshold.
  EXPECT_EQ(Population.FindSpecies(*genotype), oldest);
  // The hint is rewritten to the species found, so the next search starts there.
  EXPECT_EQ(genotype->SpeciesHint, oldest);

  oldest->DeadSpecies = true;
  genotype->SpeciesHint = nullptr;
  // The dead species is skipped despite its perfect match, and the other one is still too far
  // away. The null result means that no species fits.
  EXPECT_EQ(Population.FindSpecies(*genotype), nullptr);
  EXPECT_EQ(genotype->SpeciesHint, nullptr);
}

TEST_F(SpeciationTest, FindSpeciesSkipsAHintThatHasNoDefiningMember) {
  TSpecies* fitting = AddSpecies(Base);
  // Has no defining member to compare with, so the search must pass over the hint instead of
  // dereferencing null.
  auto* emptied = new TSpecies(&Population);
  Population.SpeciesList.Add(emptied);
  auto genotype = GenotypeFromText(Population, Base);
  genotype->SpeciesHint = emptied;
  EXPECT_EQ(Population.FindSpecies(*genotype), fitting);
}

// Base (1), BaseHeavier (2), SplitFirst (3), Base (2) with 4 genotypes:
// species 0 gets the three close ones, species 1 the split one.
TEST_F(SpeciationTest, SpeciateGroupsSharesCountsAndCulls) {
  Population.Generation = 7;
  Evaluate({Base, BaseHeavier, SplitFirst, Base}, {1, 2, 3, 2});

  ASSERT_EQ(Population.SpeciesList.Count(), 2);
  EXPECT_EQ(Population.NextSpeciesID, 2);
  EXPECT_EQ(Population.LiveSpeciesCount, 2);
  TSpecies& close = *Species(0);
  TSpecies& split = *Species(1);
  EXPECT_EQ(close.SpeciesID, 0);
  EXPECT_EQ(split.SpeciesID, 1);
  EXPECT_EQ(close.BirthGeneration, 7);
  EXPECT_EQ(close.LastImprovementGeneration, 7);
  // The defining member is a copy with the same genes, not the founder itself, so it can outlast
  // the founder's generation.
  EXPECT_TRUE(close.DefiningMember->IsIdentical(*Genotype(0)));
  for (int i : {0, 1, 3}) EXPECT_EQ(Genotype(i)->SpeciesHint, &close);
  EXPECT_EQ(Genotype(2)->SpeciesHint, &split);

  // The champion tie between genotypes 1 and 3 keeps the one added first.
  EXPECT_EQ(close.Champion, Genotype(1));
  EXPECT_EQ(close.OldChampionFitness, 2);
  EXPECT_EQ(close.MemberCount, 3);
  // Still 3 after culling, although only two genotypes remain in the list: the member count and
  // FitnessSum describe the species before the cull.
  EXPECT_EQ(close.FitnessSum, 5);
  EXPECT_EQ(close.SpeciesPunish, 1.0);
  EXPECT_DOUBLE_EQ(Genotype(0)->AdjustedFitness, 1.0 / 3);
  EXPECT_DOUBLE_EQ(Genotype(1)->AdjustedFitness, 2.0 / 3);
  EXPECT_DOUBLE_EQ(Genotype(2)->AdjustedFitness, 3.0);

  // Shares against the mean adjusted fitness 14/3 / 4 = 7/6: 10/7 and 18/7.
  EXPECT_EQ(close.ExpectedOffspringCount, 1);
  // Both shares are truncated, 1.43 to 1 and 2.57 to 2, so the species together expect 3 offspring
  // for a population of 4.
  EXPECT_EQ(split.ExpectedOffspringCount, 2);
  // The same division for single genotypes: 1/3 over 7/6 is 2/7 and truncates to 0, while 3 over
  // 7/6 is 18/7 and truncates to 2.
  EXPECT_EQ(Genotype(0)->ExpectedOffspring, 0);
  EXPECT_EQ(Genotype(2)->ExpectedOffspring, 2);

  // 3 x 0.4 rounds up to 2 survivors, the fittest, in order of fitness.
  ASSERT_EQ(close.Genotypes.Count(), 2);
  EXPECT_EQ(close.Genotypes[0], Genotype(1));
  EXPECT_EQ(close.Genotypes[1], Genotype(3));
  EXPECT_DOUBLE_EQ(close.AdjustedFitnessSum, 4.0 / 3);
  // The total is formed anew from the survivors, 2/3 + 2/3 + 3. The offspring counts above used
  // the total of 14/3 from before the cull, so the order of the two steps matters.
  EXPECT_DOUBLE_EQ(Population.TotalAdjustedFitness, 4.0 / 3 + 3);
}

TEST_F(SpeciationTest, SecondMemberOfANewSpeciesIsComparedWithTheFoundersClone) {
  Population.MinSpeciesRelatedness = 0.5;
  // BaseHeavier is 0.4 x 1.0 / 2 = 0.2 from Base, BaseSelfLinked 1.0.
  Evaluate({Base, BaseHeavier, BaseSelfLinked}, {1, 1, 1});
  // The founder's copy must be in place as soon as the species is created. Otherwise the second
  // genotype would have nothing to match and would found a species of its own.
  ASSERT_EQ(Population.SpeciesList.Count(), 2);
  EXPECT_EQ(Genotype(0)->SpeciesHint, Genotype(1)->SpeciesHint);
  EXPECT_NE(Genotype(2)->SpeciesHint, Genotype(0)->SpeciesHint);
}

TEST_F(SpeciationTest, ASpeciesWithoutMembersDiesAndStaysDead) {
  Evaluate({Base, SplitFirst}, {1, 2});
  ASSERT_EQ(Population.SpeciesList.Count(), 2);
  // Dead species stay in the list, so this pointer and the indexes of the other species remain
  // valid through the following generations.
  TSpecies* split = Species(1);

  Evaluate({Base, BaseHeavier}, {1, 1});
  ASSERT_EQ(Population.SpeciesList.Count(), 2);
  EXPECT_TRUE(split->DeadSpecies);
  EXPECT_EQ(split->ExpectedOffspringCount, 0);
  EXPECT_EQ(split->MemberCount, 0);
  EXPECT_EQ(Population.LiveSpeciesCount, 1);
  // Two members share a fitness of 1 to 0.5 each. Their sum of 1 over the mean of 0.5 gives the
  // only live species both places.
  EXPECT_EQ(Species(0)->ExpectedOffspringCount, 2);

  // A genotype like its last members founds a new species instead.
  Evaluate({Base, SplitFirst}, {1, 2});
  ASSERT_EQ(Population.SpeciesList.Count(), 3);
  EXPECT_EQ(Genotype(1)->SpeciesHint, Species(2));
  EXPECT_TRUE(split->DeadSpecies);
  EXPECT_EQ(split->DefiningMember, nullptr);
}

TEST_F(SpeciationTest, TenEqualMembersShareTheirFitness) {
  Evaluate(std::vector<std::string>(10, Base), std::vector<double>(10, 1.0));
  ASSERT_EQ(Population.SpeciesList.Count(), 1);
  for (const TGenotype* genotype : *Population.Genotypes)
    EXPECT_DOUBLE_EQ(genotype->AdjustedFitness, 0.1);
  // Each member has 1/10 of its fitness, and the sum over the mean gives 10. Ten times 0.1 is not
  // exactly 1 in double precision, so a careless order of operations could truncate this to 9.
  EXPECT_EQ(Species(0)->ExpectedOffspringCount, 10);
  EXPECT_EQ(Species(0)->Genotypes.Count(), 4);
}

TEST_F(SpeciationTest, StagnantSpeciesArePunishedUnlessTheyHoldTheBest) {
  // Best, runner-up and third species, one member each, never improving.
  struct TStep {
    int Generation;
    double BestPunish;
    double RunnerUpPunish;
    double ThirdPunish;
  };
  // The species improve last in generation 0, when they are founded: 140 generations without
  // improvement go unpunished, 141 do not.
  const TStep steps[] = {
      {0, 1, 1, 1},
      {140, 1, 1, 1},
      // The whole population stagnates: everything but the best and the
      // runner-up gets 0.001, and every old species besides the best / 200.
      {141, 1, 1.0 / 200, 0.001 / 200},
      // The best species counts as improved again; the others stay punished.
      {142, 1, 1.0 / 200, 1.0 / 200},
  };
  for (const TStep& step : steps) {
    Population.Generation = step.Generation;
    Evaluate({Base, SplitFirst, SplitSecond}, {3, 2, 1});
    ASSERT_EQ(Population.SpeciesList.Count(), 3) << "generation " << step.Generation;
    EXPECT_DOUBLE_EQ(Species(0)->SpeciesPunish, step.BestPunish)
        << "generation " << step.Generation;
    EXPECT_DOUBLE_EQ(Species(1)->SpeciesPunish, step.RunnerUpPunish)
        << "generation " << step.Generation;
    EXPECT_DOUBLE_EQ(Species(2)->SpeciesPunish, step.ThirdPunish)
        << "generation " << step.Generation;
    // A lone member shares with nobody, so its adjusted fitness is the raw 2 times the punishment,
    // for example 2 / 200 = 0.01 in generation 141.
    EXPECT_DOUBLE_EQ(Genotype(1)->AdjustedFitness, 2 * step.RunnerUpPunish);
  }
  // The stagnation of the whole population resets the best species to 141, which is why the extra
  // factor 0.001 is gone again in generation 142.
  EXPECT_EQ(Species(0)->LastImprovementGeneration, 141);
  EXPECT_EQ(Species(1)->LastImprovementGeneration, 0);
}

TEST_F(SpeciationTest, ChampionTiesGoToTheSmallerThenTheFirstMember) {
  TSpecies species(&Population);
  auto larger = GenotypeFromText(Population, BaseSelfLinked);
  auto first = GenotypeFromText(Population, Base);
  auto second = GenotypeFromText(Population, BaseHeavier);
  // The larger network comes first and is champion until an equally fit, smaller one replaces it.
  // The third has the same size and fitness and so changes nothing.
  for (TGenotype* genotype : {larger.get(), first.get(), second.get()}) {
    genotype->Fitness = 2;
    species.AddGenotype(genotype);
  }
  EXPECT_EQ(species.Champion, first.get());
  EXPECT_EQ(species.Genotypes.Count(), 3);
}

TEST_F(SpeciationTest, HighestFitnessMethodSharesByPunishedChampions) {
  Population.SpeciesFitnessMethod = sfmHighestFitness;
  // BaseHeavier joins the species of Base. With this method only champions count, 3 + 2 + 1 = 6,
  // so the second member neither raises nor lowers its species' share.
  Evaluate({Base, SplitFirst, SplitSecond, BaseHeavier}, {3, 2, 1, 1});
  EXPECT_DOUBLE_EQ(Population.TotalPunishedChampionFitness, 6);
  // 3/6 x 4, 2/6 x 4, 1/6 x 4, truncated.
  EXPECT_EQ(Species(0)->ExpectedOffspringCount, 2);
  EXPECT_EQ(Species(1)->ExpectedOffspringCount, 1);
  EXPECT_EQ(Species(2)->ExpectedOffspringCount, 0);
}

TEST_F(SpeciationTest, OffspringCountFailures) {
  Population.PopulationSize = 8;
  TSpecies* species = SpeciesWithMembers({1.5});
  // Set by hand below the species' own sum of 1.5. The mean becomes 1/8, and 1.5 / (1/8) = 12
  // exceeds the population size of 8.
  Population.TotalAdjustedFitness = 1;
  try {
    species->CalculateExpectedOffspring();
    FAIL() << "no failure";
  } catch (const EAssertionFailed& error) {
    EXPECT_EQ(error.Message(), "ExpectedOffspringCount is too large, 12, max allowed is 8.");
  }

  Population.SpeciesFitnessMethod = sfmHighestFitness;
  species->SpeciesPunish = 0;
  try {
    species->CalculateExpectedOffspring();
    FAIL() << "no failure";
  } catch (const EAssertionFailed& error) {
    EXPECT_EQ(error.Message(), "SpeciesPunish can't be zero.");
  }
}

TEST_F(SpeciationTest, DeadOrEmptySpeciesExpectNoOffspring) {
  TSpecies* empty = SpeciesWithMembers({});
  // A leftover count of 3 shows that the method writes 0 instead of returning early with the old
  // value.
  empty->ExpectedOffspringCount = 3;
  empty->CalculateExpectedOffspring();
  EXPECT_EQ(empty->ExpectedOffspringCount, 0);
  TSpecies* dead = SpeciesWithMembers({1});
  // The member stays in place, so death alone has to be enough to bring the count to 0.
  dead->DeadSpecies = true;
  dead->ExpectedOffspringCount = 3;
  dead->CalculateExpectedOffspring();
  EXPECT_EQ(dead->ExpectedOffspringCount, 0);
}

TEST_F(SpeciationTest, CullingKeepsTheFittestShareRoundedUp) {
  struct TCase {
    double Threshold;
    std::vector<double> Fitness;
    std::vector<double> Survivors;
  };
  // The threshold times the member count is rounded up: 0.4 x 3 = 1.2 keeps 2, 0.4 x 6 = 2.4 keeps
  // 3, 0.1 x 5 = 0.5 keeps 1 and 0.999 x 5 = 4.995 keeps all 5. Rounding up also means that a
  // species with members never loses its last one.
  const TCase cases[] = {
      {0.4, {5}, {5}},
      {0.4, {1, 2}, {2}},
      {0.4, {1, 3, 2}, {3, 2}},
      {0.4, {4, 1, 3, 2}, {4, 3}},
      // Plain double precision: 5 x 0.4 is 2, not a hair above it.
      {0.4, {1, 2, 3, 4, 5}, {5, 4}},
      {0.4, {6, 5, 4, 3, 2, 1}, {6, 5, 4}},
      {0.1, {1, 2, 3, 4, 5}, {5}},
      {0.999, {1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}},
  };
  for (const TCase& testCase : cases) {
    Population.SetSurvivalThreshold(testCase.Threshold);
    TSpecies* species = SpeciesWithMembers(testCase.Fitness);
    species->CullToSurvivalThreshold();
    std::vector<double> survivors;
    double sum = 0;
    for (const TGenotype* genotype : species->Genotypes) {
      survivors.push_back(genotype->Fitness);
      sum += genotype->AdjustedFitness;
    }
    EXPECT_EQ(survivors, testCase.Survivors)
        << testCase.Fitness.size() << " members, " << testCase.Threshold;
    // The sum must cover the survivors alone: for {1, 3, 2} it is 3 + 2 = 5, not 6.
    EXPECT_EQ(species->AdjustedFitnessSum, sum);
  }
}

TEST_F(SpeciationTest, CullingOrSummingAnEmptySpeciesFails) {
  TSpecies* species = SpeciesWithMembers({});
  // Both operations reject an empty species with the same message, so a caller must sort out
  // species without members first.
  for (auto operation :
       {&TSpecies::CullToSurvivalThreshold, &TSpecies::CalculateAdjustedFitnessSum}) {
    try {
      (species->*operation)();
      FAIL() << "no failure";
    } catch (const EAssertionFailed& error) {
      EXPECT_EQ(error.Message(), "Species is emtpy");
    }
  }
}

TEST_F(SpeciationTest, MinSpeciesRelatednessMovesTowardTheTargetCount) {
  struct TCase {
    int Target;
    int Live;
    double Before;
    double After;
  };
  // A target of 0 switches the adjustment off. With a target of 10, a gap of 2 changes nothing,
  // gaps of 3 and 5 move the value by 0.1 and a gap of 6 by 1. Far above the target the step is a
  // quarter of the gap: 11 / 4 = 2.75 and 20 / 4 = 5. The last two rows meet the limits: 0.5 drops
  // only to 0.4, and 14 + 5 ends at 15.
  const TCase cases[] = {
      {0, 30, 3.0, 3.0},  {10, 8, 3.0, 3.0},   {10, 12, 3.0, 3.0}, {10, 7, 3.0, 2.9},
      {10, 13, 3.0, 3.1}, {10, 5, 3.0, 2.9},   {10, 16, 3.0, 4.0}, {10, 4, 3.0, 2.0},
      {10, 30, 3.0, 8.0}, {10, 21, 3.0, 5.75}, {10, 0, 0.5, 0.4},  {10, 30, 14.0, 15.0},
  };
  for (const TCase& testCase : cases) {
    Population.SpeciesTargetCount = testCase.Target;
    Population.LiveSpeciesCount = testCase.Live;
    Population.MinSpeciesRelatedness = testCase.Before;
    Population.AdjustMinSpeciesRelatedness();
    EXPECT_DOUBLE_EQ(Population.MinSpeciesRelatedness, testCase.After)
        << testCase.Live << " live species for " << testCase.Target;
  }
}

TEST_F(SpeciationTest, SpeciationAdjustsByThePreviousLiveCount) {
  Population.SpeciesTargetCount = 10;
  // Stands for the count left by the preceding generation. It lies 6 below the target, so the
  // threshold drops by a full 1 before the genotypes are assigned.
  Population.LiveSpeciesCount = 4;
  Evaluate({Base, SplitFirst}, {1, 1});
  EXPECT_DOUBLE_EQ(Population.MinSpeciesRelatedness, 2.0);
  // The new count replaces the 4 only after the adjustment and takes effect in the next
  // generation.
  EXPECT_EQ(Population.LiveSpeciesCount, 2);
}

}  // namespace
