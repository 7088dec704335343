#include "uImageEvolution.h"

#include <algorithm>

#include "uNEATRandom.h"

namespace {
// Self-links start weak, so the first images are shaped by the feed-forward links.
double SmallSelfLinkWeight() {
  return (2 * Random() - 1) / 10;
}
}  // namespace

namespace {
// Every view takes its pitch; the space left over beyond the leading margin
// is shared out on both sides.
int CentredStart(int panelExtent, int count, int pitch) {
  // The max keeps the start at the margin when the cells do not fit the panel.
  return ImageGridMargin + std::max(0, panelExtent - ImageGridMargin - count * pitch) / 2;
}
}  // namespace

TImageGrid TImageGrid::ForPanel(int panelWidth, int panelHeight) {
  TImageGrid grid;
  grid.Columns = std::max(1, panelWidth / ImageGridColumnPitch);
  grid.Rows = std::max(1, panelHeight / ImageGridRowPitch);
  grid.Left = CentredStart(panelWidth, grid.Columns, ImageGridColumnPitch);
  grid.Top = CentredStart(panelHeight, grid.Rows, ImageGridRowPitch);
  return grid;
}

TGridScroll TGridScroll::Of(const TImageGrid& grid, int panelWidth, int panelHeight,
                            int barExtent) {
  TGridScroll scroll;
  // The views need the gap before each, as the grid was made for its panel;
  // the gap after the last is only scrolled to. A bar along one edge takes
  // room from the other direction, which may then need its bar too.
  const int neededWidth = grid.Width() - ImageGridMargin;
  const int neededHeight = grid.Height() - ImageGridMargin;
  for (int pass = 0; pass < 2; ++pass) {
    scroll.HorizontalBar = neededWidth > panelWidth - (scroll.VerticalBar ? barExtent : 0);
    scroll.VerticalBar = neededHeight > panelHeight - (scroll.HorizontalBar ? barExtent : 0);
  }
  scroll.ViewportWidth = std::max(0, panelWidth - (scroll.VerticalBar ? barExtent : 0));
  scroll.ViewportHeight = std::max(0, panelHeight - (scroll.HorizontalBar ? barExtent : 0));
  scroll.HorizontalRange = scroll.HorizontalBar ? grid.Width() - scroll.ViewportWidth : 0;
  scroll.VerticalRange = scroll.VerticalBar ? grid.Height() - scroll.ViewportHeight : 0;
  scroll.Grid = grid;
  scroll.Grid.Left = CentredStart(scroll.ViewportWidth, grid.Columns, ImageGridColumnPitch);
  scroll.Grid.Top = CentredStart(scroll.ViewportHeight, grid.Rows, ImageGridRowPitch);
  return scroll;
}

// With 3 rows, index 7 is column 2, row 1.
TGridPlace TImageGrid::Place(int index) const {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  const int column = index / Rows;
  const int row = index % Rows;
  return {Left + ImageGridColumnPitch * column, Top + ImageGridRowPitch * row};
}

// Steps past an edge stop there instead of wrapping.
int TImageGrid::Neighbour(int index, int columnSteps, int rowSteps) const {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  const int column = std::clamp(index / Rows + columnSteps, 0, Columns - 1);
  const int row = std::clamp(index % Rows + rowSteps, 0, Rows - 1);
  return column * Rows + row;
}

void SeedRestartedGenotype(TGenotype& genotype, TRestartSeeding seeding) {
  const bool selfLinks = seeding == TRestartSeeding::WithSelfLinks;
  for (TNode* node : genotype.NodeList) node->SetRandomTransferFunction();
  if (TConnect* link = genotype.GetRandomEnabledConnect()) {
    TNode* newNode = link->MutateSplit();
    if (newNode && selfLinks) genotype.AddConnect(newNode->ID, newNode->ID, SmallSelfLinkWeight());
  }
  if (selfLinks) {
    const std::int32_t outputID = genotype.OutputNodes[0]->ID;
    genotype.AddConnect(outputID, outputID, SmallSelfLinkWeight());
  }
  genotype.PreparePhenotype();
}
