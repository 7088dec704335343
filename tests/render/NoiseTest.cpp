// The noise field: zero on the lattice, periodic, floors toward minus
// infinity, and fixed by its seed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Noise.h"
#include "uNEATMisc.h"
#include "uNEATRandom.h"

namespace {

TEST(NoiseTest, ZeroAtEveryLatticePoint) {
  const TNoise noise(1024);
  const float points[][3] = {{0, 0, 0}, {5, -3, 100}, {-1, -1, -1}, {255, 256, 257}, {-700, 12, 0}};
  for (const auto& p : points)
    EXPECT_EQ(noise.Noise3D(p[0], p[1], p[2]), 0.0f) << p[0] << " " << p[1] << " " << p[2];
}

// Coordinates with few binary digits stay exact when 256 is added, so the
// period shows without rounding.
TEST(NoiseTest, RepeatsEvery256InEachCoordinate) {
  const TNoise noise(1024);
  const float points[][3] = {{0.25f, 0.5f, 0.75f}, {-3.125f, 7.5f, 100.375f}, {10.5f, -20.25f, 0}};
  for (const auto& p : points) {
    const float value = noise.Noise3D(p[0], p[1], p[2]);
    EXPECT_NE(value, 0.0f);
    EXPECT_EQ(noise.Noise3D(p[0] + 256, p[1], p[2]), value);
    EXPECT_EQ(noise.Noise3D(p[0], p[1] - 256, p[2]), value);
    EXPECT_EQ(noise.Noise3D(p[0], p[1], p[2] + 512), value);
  }
  // Other coordinates only up to the rounding of the fractions.
  EXPECT_NEAR(noise.Noise3D(0.3f + 256, 0.7f, 1.1f), noise.Noise3D(0.3f, 0.7f, 1.1f), 1e-4);
}

// -0.25 lies in the cell of -1 at fraction 0.75, as 255.75 does; a floor
// toward zero would put it in cell 0 at fraction -0.25.
TEST(NoiseTest, NegativeCoordinatesUseTheTrueFloor) {
  const TNoise noise(1024);
  EXPECT_EQ(noise.Noise3D(-0.25f, 0.5f, 0.5f), noise.Noise3D(255.75f, 0.5f, 0.5f));
  EXPECT_EQ(noise.Noise3D(0.5f, -0.25f, 0.5f), noise.Noise3D(0.5f, 255.75f, 0.5f));
  EXPECT_EQ(noise.Noise3D(0.5f, 0.5f, -0.25f), noise.Noise3D(0.5f, 0.5f, 255.75f));
}

TEST(NoiseTest, SameSeedSameFieldWhateverTheGeneratorHeld) {
  RandomGenerator.SetSeed(7);
  const TNoise first(1024);
  const std::uint32_t stateAfterFirst = RandomGenerator.Seed();
  RandomGenerator.SetSeed(99999);
  const TNoise second(1024);
  EXPECT_EQ(RandomGenerator.Seed(), stateAfterFirst);
  const TNoise other(1025);
  int differences = 0;
  for (int i = 0; i < 50; ++i) {
    const float x = 0.37f * static_cast<float>(i);
    const float y = 1.3f - 0.11f * static_cast<float>(i);
    EXPECT_EQ(first.Noise3D(x, y, 0.5f), second.Noise3D(x, y, 0.5f));
    differences += first.Noise3D(x, y, 0.5f) != other.Noise3D(x, y, 0.5f);
  }
  EXPECT_GT(differences, 40);
}

TEST(NoiseTest, ConstructionMakes512Draws) {
  RandomGenerator.SetSeed(1024);
  for (int i = 0; i < 512; ++i) Random();
  const std::uint32_t expected = RandomGenerator.Seed();
  const TNoise noise(1024);
  EXPECT_EQ(RandomGenerator.Seed(), expected);
}

// Unit gradients keep the samples small and the field smooth.
TEST(NoiseTest, BoundedAndContinuous) {
  const TNoise noise(1024);
  for (int i = 0; i < 2000; ++i) {
    const float x = -40.0f + 0.0413f * static_cast<float>(i);
    const float y = 3.0f + 0.0171f * static_cast<float>(i);
    const float value = noise.Noise3D(x, y, 100);
    EXPECT_LE(std::fabs(value), 1.5f);
    EXPECT_NEAR(noise.Noise3D(x + 1e-3f, y, 100), value, 0.01f);
  }
}

// The field is part of every saved favourite's look. These samples of the
// program's seed were worked out independently of this code, from the
// generator, the permutation and the float roundings alone.
TEST(NoiseTest, TheProgramsFieldStaysTheSame) {
  const TNoise noise(1024);
  EXPECT_EQ(noise.Noise3D(0.5f, 0.5f, 0.5f), 0x1.d9f2c6p-3f);
  EXPECT_EQ(noise.Noise3D(-3.3f, 7.1f, 100.0f), -0x1.fcd31p-4f);
  EXPECT_EQ(noise.Noise3D(123.456f, -0.01f, 0.0f), 0x1.c5cfaap-4f);
  EXPECT_EQ(noise.Noise3D(1000.1f, 2000.2f, 100.0f), 0x1.e74dc2p-5f);
}

TEST(NoiseTest, BatchGivesTheSameBitsAsSinglePoints) {
  const TNoise noise(1024);
  constexpr int Count = 1000;
  std::vector<float> x(Count), y(Count), z(Count), batch(Count);
  for (int i = 0; i < Count; ++i) {
    x[i] = -300.0f + 0.6173f * static_cast<float>(i);
    y[i] = 2.0f * x[i] + 700.0f;
    z[i] = i % 3 == 0 ? 0.0f : 100.0f - 0.37f * static_cast<float>(i % 7);
  }
  // Some points beyond the range where the floor fits an int.
  x[500] = 3e9f;
  y[501] = -5e12f;
  noise.Noise3D(x.data(), y.data(), z.data(), batch.data(), Count);
  for (int i = 0; i < Count; ++i)
    ASSERT_EQ(batch[i], noise.Noise3D(x[i], y[i], z[i])) << "point " << i;
}

TEST(NoiseTest, CoordinatesMustBeFinite) {
  const TNoise noise(1024);
  EXPECT_THROW(noise.Noise3D(std::numeric_limits<float>::infinity(), 0, 0), EConvertError);
  EXPECT_THROW(noise.Noise3D(0, std::numeric_limits<float>::quiet_NaN(), 0), EConvertError);
}

}  // namespace
