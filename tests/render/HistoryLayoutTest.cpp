// The History window's tree: a column per generation, a row per branch.
#include <gtest/gtest.h>

#include <vector>

#include "uHistoryLayout.h"

namespace {

constexpr int Root = TGenerationTree::NoNode;

// Parents[i] is the parent of node i, Root for a restart; nodes are added in
// this order, as the model adds them.
TGenerationTree TreeOf(const std::vector<int>& parents) {
  TGenerationTree tree;
  for (int parent : parents) {
    if (parent == Root)
      tree.AddRoot({});
    else
      tree.AddChild(parent, {});
  }
  return tree;
}

struct TLayoutCase {
  const char* Name;
  std::vector<int> Parents;
  std::vector<THistoryPlace> Places;
  int Columns;
  int Rows;
};

class HistoryLayout : public testing::TestWithParam<TLayoutCase> {};

TEST_P(HistoryLayout, PlacesEveryNode) {
  const TLayoutCase& expected = GetParam();
  const THistoryLayout layout = LayOutHistory(TreeOf(expected.Parents));
  EXPECT_EQ(layout.Places, expected.Places);
  EXPECT_EQ(layout.Columns, expected.Columns);
  EXPECT_EQ(layout.Rows, expected.Rows);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, HistoryLayout,
    testing::Values(
        TLayoutCase{"Empty", {}, {}, 0, 0},
        TLayoutCase{"OneRun", {Root, 0, 1, 2}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 4, 1},
        // 0-1-2, then Back to 1 and a branch 3-4: it goes in the row below.
        TLayoutCase{"BranchFromTheMiddle",
                    {Root, 0, 1, 1, 3},
                    {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {3, 1}},
                    4,
                    2},
        // The elder branch's own branch takes a row before the younger sibling.
        TLayoutCase{"NestedBranchesDoNotCross",
                    {Root, 0, 1, 1, 0, 4},
                    {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 2}, {2, 2}},
                    3,
                    3},
        // A restart starts a new root under everything before it.
        TLayoutCase{"RestartAddsARootBelow",
                    {Root, 0, 0, Root, 3},
                    {{0, 0}, {1, 0}, {1, 1}, {0, 2}, {1, 2}},
                    2,
                    3}),
    [](const testing::TestParamInfo<TLayoutCase>& tree) { return tree.param.Name; });

TEST(HistoryLayoutOfALongRun, IsOneRowAndFindsItsNodes) {
  std::vector<int> parents{Root};
  for (int node = 1; node < 1000; ++node) parents.push_back(node - 1);
  parents.push_back(500);
  const THistoryLayout layout = LayOutHistory(TreeOf(parents));
  EXPECT_EQ(layout.Columns, 1000);
  EXPECT_EQ(layout.Rows, 2);
  EXPECT_EQ(layout.NodeAt(999, 0), 999);
  EXPECT_EQ(layout.NodeAt(501, 1), 1000);
  EXPECT_EQ(layout.NodeAt(5, 1), TGenerationTree::NoNode);
  EXPECT_THROW(layout.Place(1001), EListError);
}

TEST(HistoryLayoutOfStoredSessions, PutsEachSessionUnderItsHeadingInTheOrderTheyWereStored) {
  // The start-up's grid came first into the tree, the stored sessions after it.
  TGenerationTree tree = TreeOf({Root, 0});
  tree.AddStored({{1, 0, {}, "Session of Monday"},
                  {2, 1, {}, ""},
                  {3, 1, {}, ""},
                  {4, 0, {}, "Session of Tuesday"}});
  tree.SetStored(0, 5);
  tree.SetHeading(0, "Session of today");
  const THistoryLayout layout = LayOutHistory(tree);
  const std::vector<THistoryPlace> places{{0, 6}, {1, 6}, {0, 1}, {1, 1}, {1, 2}, {0, 4}};
  EXPECT_EQ(layout.Places, places);
  const std::vector<THistoryHeading> headings{{0, 2}, {3, 5}, {5, 0}};
  EXPECT_EQ(layout.Headings, headings);
  EXPECT_EQ(layout.Rows, 7);
  EXPECT_EQ(layout.NodeAt(0, 3), TGenerationTree::NoNode) << "a heading's row holds no node";
}

}  // namespace
