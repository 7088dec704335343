// The fixture of the engine's tests that write their genotypes as text and
// pin the draws of the operation under test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string_view>

#include "DrawPinning.h"
#include "uGenotypeText.h"
#include "uNEATRandom.h"
#include "uNEATStrFunctions.h"
#include "uNeatClasses.h"
#include "uTransferFunctionClasses.h"

// Spare nodes and links enough for any one pinned operation.
inline constexpr int CacheStock = 128;

class GenotypeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterGaussianTransferFunction();
    SetDecimalSeparator('.');
  }
  void TearDown() override { Population.ClearGenotypes(); }

  std::unique_ptr<TGenotype> Genotype(std::string_view text) {
    return GenotypeFromText(Population, text);
  }

  // Seeds the generator for an operation whose draws are pinned.
  TSeededRandom Pin(std::uint32_t seed) {
    StockCache(Population, CacheStock);
    return TSeededRandom(seed);
  }

  TTestPopulation Population;
};
