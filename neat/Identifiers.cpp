// The population's identifiers, innovation registries and random draws.
#include <cmath>

#include "uNEATRandom.h"
#include "uNeatClasses.h"

void TNEATPopulation::SetSurvivalThreshold(double value) {
  NEATAssert(value > 0 && value < 1, "SurvivalThreshold must be between 0 and 1", NEATUnitName);
  FSurvivalThreshold = value;
}

// Returns the number of the first registered link whose gene matches, so matching links in
// different genotypes share one number. A null link takes a fresh number without being registered,
// which is how FindSplitInnovation numbers its two links.
std::int32_t TNEATPopulation::GetConnectInnovation(TConnect* connect) {
  if (connect) {
    for (const TConnect* registered : InnovationList)
      if (registered->MatchesGene(*connect)) return registered->InnovationID;
  }
  const std::int32_t innovation = NextInnovation++;
  if (connect) InnovationList.Add(connect);
  return innovation;
}

// Records are keyed by the split link's innovation number, so splitting that link again, in
// whatever genotype, reuses the same node ID and link numbers and only SplitCount grows.
TSplitInnovation& TNEATPopulation::FindSplitInnovation(const TConnect& connect) {
  for (const auto& record : SplitInnovationList) {
    if (record->ConnectInnovation == connect.InnovationID) {
      ++record->SplitCount;
      return *record;
    }
  }
  auto record = std::make_unique<TSplitInnovation>();
  record->ConnectInnovation = connect.InnovationID;
  record->SplitCount = 1;
  record->NodeID = GetNewNodeID();
  record->InConnectInnovation = GetConnectInnovation(nullptr);
  record->OutConnectInnovation = GetConnectInnovation(nullptr);
  SplitInnovationList.push_back(std::move(record));
  // The move above emptied record, so the reference has to come from the list.
  return *SplitInnovationList.back();
}

double TNEATPopulation::GetRandomWeight() const {
  return (2 * Random() - 1) * static_cast<double>(InitialWeightMagnitude);
}

// With a maximum of 5, a draw of 0.5 gives 2.5 and so a delay of 2. Zero and the maximum each
// cover only half a rounding interval.
std::int32_t TNEATPopulation::GetRandomDelay() const {
  const float r = static_cast<float>(Random());
  // The default rounding mode rounds halves to even.
  return static_cast<std::int32_t>(
      std::nearbyint(static_cast<long double>(MaxConnectionDelay) * r));
}

TTransferFunction* TNEATPopulation::GetRandomTransferFunction() {
  return TTransferFunctionChoice::Classic().Draw();
}

TTransferFunction* TNEATPopulation::GetRandomTransferFunction(const TGenotype& genotype) {
  return genotype.NEATPopulation ? genotype.NEATPopulation->TransferFunctionChoice.Draw()
                                 : GetRandomTransferFunction();
}
