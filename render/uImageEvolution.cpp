#include "uImageEvolution.h"

#include "uNEATRandom.h"

namespace {
// Self-links start weak, so the first images are shaped by the feed-forward links.
double SmallSelfLinkWeight() { return (2 * Random() - 1) / 10; }
}  // namespace

TImageGrid TImageGrid::ForPanel(int panelWidth, int panelHeight) {
  return {panelWidth / ImageGridColumnPitch, panelHeight / ImageGridRowPitch};
}

TGridPlace TImageGrid::Place(int index) const {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  const int column = index / Rows;
  const int row = index % Rows;
  return {ImageGridMargin + ImageGridColumnPitch * column, ImageGridMargin + ImageGridRowPitch * row};
}

void SeedRestartedGenotype(TGenotype& genotype) {
  for (TNode* node : genotype.NodeList) node->SetRandomTransferFunction();
  if (TConnect* link = genotype.GetRandomEnabledConnect()) {
    if (TNode* newNode = link->MutateSplit()) genotype.AddConnect(newNode->ID, newNode->ID, SmallSelfLinkWeight());
  }
  const std::int32_t outputID = genotype.OutputNodes[0]->ID;
  genotype.AddConnect(outputID, outputID, SmallSelfLinkWeight());
  genotype.PreparePhenotype();
}
