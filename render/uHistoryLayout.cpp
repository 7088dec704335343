#include "uHistoryLayout.h"

#include <algorithm>
#include <string>
#include <utility>

#include "uNEATMisc.h"

const THistoryPlace& THistoryLayout::Place(int node) const {
  if (node < 0 || node >= static_cast<int>(Places.size()))
    throw EListError("History node index out of bounds (" + std::to_string(node) + ")");
  return Places[static_cast<std::size_t>(node)];
}

int THistoryLayout::NodeAt(int column, int row) const {
  for (std::size_t node = 0; node < Places.size(); ++node)
    if (Places[node].Column == column && Places[node].Row == row) return static_cast<int>(node);
  return TGenerationTree::NoNode;
}

THistoryLayout LayOutHistory(const TGenerationTree& tree) {
  THistoryLayout layout;
  layout.Places.resize(static_cast<std::size_t>(tree.Count()));
  int nextRow = 0;
  // Depth first without recursion: a run of thousands of generations is
  // one long chain. A pending entry is a node and the row it goes in.
  std::vector<std::pair<int, int>> pending;
  for (int root : tree.Roots()) {
    if (!tree.Heading(root).empty()) layout.Headings.push_back({nextRow++, root});
    pending.push_back({root, nextRow++});
    while (!pending.empty()) {
      auto [node, row] = pending.back();
      pending.pop_back();
      // A later child opens a row of its own when it is reached, below the
      // rows its elder siblings' branches took.
      if (row < 0) row = nextRow++;
      const int parent = tree.Parent(node);
      const int column = parent == TGenerationTree::NoNode ? 0 : layout.Place(parent).Column + 1;
      layout.Places[static_cast<std::size_t>(node)] = {column, row};
      layout.Columns = std::max(layout.Columns, column + 1);
      const std::vector<int>& children = tree.Children(node);
      // The first child is laid out first (it is pushed last), so that the
      // rows of its branches come before those of its younger siblings.
      for (std::size_t i = children.size(); i-- > 0;) {
        const int childRow = i == 0 ? row : -1;
        pending.push_back({children[i], childRow});
      }
    }
  }
  layout.Rows = nextRow;
  return layout;
}
