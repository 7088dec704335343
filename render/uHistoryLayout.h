// Where each generation of the tree stands in the History window: a column
// per generation from its root, a row per branch. The first child of a node
// continues its row; every further child opens the next free row below, so
// branches never cross and a long run stays one straight line.
#pragma once

#include <vector>

#include "uGenerationHistory.h"

struct THistoryPlace {
  int Column = 0;
  int Row = 0;
  bool operator==(const THistoryPlace&) const = default;
};

// A row of its own above a root that has a heading (a session's start).
struct THistoryHeading {
  int Row = 0;
  int Root = 0;
  bool operator==(const THistoryHeading&) const = default;
};

struct THistoryLayout {
  // Indexed by node.
  std::vector<THistoryPlace> Places;
  std::vector<THistoryHeading> Headings;
  int Columns = 0;
  int Rows = 0;

  // Checked.
  const THistoryPlace& Place(int node) const;
  // The node at a place, or NoNode.
  int NodeAt(int column, int row) const;
};

// Roots stand one below the other, each under the rows of the one before,
// in the tree's order of roots; a root with a heading below its heading's row.
THistoryLayout LayOutHistory(const TGenerationTree& tree);
