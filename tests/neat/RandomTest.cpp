// The process-wide generator.
#include <gtest/gtest.h>

#include "uGenotypeText.h"
#include "uNEATRandom.h"

namespace {

TEST(Random, SequenceFromAKnownSeed) {
  TSeededRandom seed(1);
  // state' = state x 134775813 + 1 (mod 2^32)
  EXPECT_EQ(Random(), 134775814.0 / 4294967296.0);
  EXPECT_EQ(RandomGenerator.Seed(), 134775814u);
  const std::uint32_t next = 134775814u * 134775813u + 1u;
  // An integer draw multiplies the limit by the new state and keeps the upper 32 bits. The ull
  // suffix is needed, as the product would otherwise wrap.
  EXPECT_EQ(Random(1000), static_cast<int>((1000ull * next) >> 32));
  EXPECT_EQ(RandomGenerator.Seed(), next);
}

TEST(Random, IntegerDrawsStayBelowTheLimit) {
  TSeededRandom seed(42);
  // The largest int as limit catches a product computed in too few bits.
  for (int n : {1, 2, 7, 16777216, 2147483647})
    for (int i = 0; i < 1000; ++i) {
      const int value = Random(n);
      ASSERT_GE(value, 0);
      ASSERT_LT(value, n);
    }
  // A limit of zero yields 0 instead of failing.
  EXPECT_EQ(Random(0), 0);
}

TEST(Random, RealDrawsStayInTheUnitInterval) {
  TSeededRandom seed(0xFFFFFFFFu);
  for (int i = 0; i < 10000; ++i) {
    const double value = Random();
    ASSERT_GE(value, 0.0);
    ASSERT_LT(value, 1.0);
  }
}

}  // namespace
