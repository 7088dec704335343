// One real main window per test, with the generator seeded so that a failing
// run can be repeated.
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "fVisaro.h"
#include "uNEATRandom.h"

class MainWindowFixture : public ::testing::Test {
 protected:
  static constexpr std::uint32_t Seed = 20240611;

  void SetUp() override {
    Window = std::make_unique<TfrmVisaro>();
    RandomGenerator.SetSeed(Seed);
    Window->Restart(true);
  }
  void TearDown() override { Window.reset(); }

  TImageView& View(int index) const { return Window->ImageView(index); }
  TGenotypeList& Genotypes() const { return *Window->Population().Genotypes; }
  int ViewCount() const { return static_cast<int>(Window->ImageViews.size()); }
  void Click(QWidget* widget) const { QTest::mouseClick(widget, Qt::LeftButton); }
  void ClickView(int index, int times = 1) const {
    for (int i = 0; i < times; ++i) Click(&View(index));
  }
  // The genes of the grid shown, image by image.
  std::vector<std::string> GridGenes() const {
    std::vector<std::string> genes;
    for (const TGenotype* genotype : Genotypes()) genes.push_back(genotype->AsText());
    return genes;
  }
  // The clicks each image's badge shows.
  std::vector<int> Badges() const {
    std::vector<int> tags;
    for (int index = 0; index < ViewCount(); ++index) tags.push_back(View(index).Tag);
    return tags;
  }

  std::unique_ptr<TfrmVisaro> Window;
};
