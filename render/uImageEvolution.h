// The evolution side of the main window that needs no window: where the
// grid's image views go, and how a restarted population is seeded.
#pragma once

#include "uNeatClasses.h"

inline constexpr int ImageViewWidth = 210;
inline constexpr int ImageViewHeight = 128;
// Each view takes its size plus an 8-pixel gap; the first gap is the margin.
inline constexpr int ImageGridMargin = 8;
inline constexpr int ImageGridColumnPitch = ImageViewWidth + ImageGridMargin;
inline constexpr int ImageGridRowPitch = ImageViewHeight + ImageGridMargin;

struct TGridPlace {
  int Left = 0;
  int Top = 0;
  bool operator==(const TGridPlace&) const = default;
};

// As many whole views as fit the panel, and never fewer than one: a grid
// without images would leave nothing to breed from. View i shows genotype i;
// the grid is filled column by column, top to bottom, and sits in the middle
// of the panel, never closer than the margin to its top-left corner.
struct TImageGrid {
  int Columns = 0;
  int Rows = 0;
  // Where the first view's top-left corner goes.
  int Left = ImageGridMargin;
  int Top = ImageGridMargin;

  static TImageGrid ForPanel(int panelWidth, int panelHeight);
  int Count() const { return Columns * Rows; }
  // The top-left corner of view Index inside the panel; checked.
  TGridPlace Place(int index) const;
  // The view ColumnSteps columns and RowSteps rows away from view Index; at
  // an edge of the grid it stays there. Checked.
  int Neighbour(int index, int columnSteps, int rowSteps) const;
  // From the first view's margin to the gap after the last.
  int Width() const { return ImageGridMargin + Columns * ImageGridColumnPitch; }
  int Height() const { return ImageGridMargin + Rows * ImageGridRowPitch; }
  bool operator==(const TImageGrid&) const = default;
};

// Where a grid goes in a panel of any size, as the window is resized after
// the grid was made for it: centred in what the bars leave of the panel
// where it is smaller than that, and scrolled by a bar along the panel's
// bottom or right edge where it is larger.
struct TGridScroll {
  bool HorizontalBar = false;
  bool VerticalBar = false;
  // The part of the panel the bars leave.
  int ViewportWidth = 0;
  int ViewportHeight = 0;
  // How far each bar scrolls; 0 without it.
  int HorizontalRange = 0;
  int VerticalRange = 0;
  // The grid placed in the viewport, before it is scrolled.
  TImageGrid Grid;

  // BarExtent: how much of the panel a bar takes.
  static TGridScroll Of(const TImageGrid& grid, int panelWidth, int panelHeight, int barExtent);
  bool operator==(const TGridScroll&) const = default;
};

enum class TRestartSeeding {
  // The program's own: the split node and the output feed themselves.
  WithSelfLinks,
  // No self-links, so that the network has no cycle.
  FeedForward,
};

// What a restart does to each fresh genotype so that the first images are
// not all alike: random transfer functions on every node, one split link
// whose new node feeds itself, a self-link on the output (both left out
// when FeedForward), and the network prepared for rendering.
void SeedRestartedGenotype(TGenotype& genotype,
                           TRestartSeeding seeding = TRestartSeeding::WithSelfLinks);
