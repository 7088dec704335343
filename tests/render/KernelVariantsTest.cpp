// The renderer's vector kernels, each variant this build holds: every one
// the processor runs must give the bits of the scalar code (the noise, the
// channel bytes); one it cannot run is skipped with the reason, and the
// seam that forces variants refuses it without changing anything. The
// renders themselves run on every variant through the whole render suite
// (RenderTestsOnKernel.* in CTest, see uKernelVariantEnvironment.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Noise.h"
#include "uPatternRendererNetwork.h"
#include "uRenderKernels.h"

namespace {

using namespace render_detail;

// Samples compared bit for bit: a zero's sign is part of the field.
std::uint32_t Bits(float value) {
  return std::bit_cast<std::uint32_t>(value);
}

// Forces a variant for one test and then puts the one before back.
class TForcedKernel {
 public:
  explicit TForcedKernel(TKernelVariant variant)
      : FPrevious(ActiveKernelVariant()), FForced(ForceKernelVariant(variant)) {}
  ~TForcedKernel() { ForceKernelVariant(FPrevious); }
  TForcedKernel(const TForcedKernel&) = delete;
  TForcedKernel& operator=(const TForcedKernel&) = delete;
  bool Forced() const { return FForced; }

 private:
  TKernelVariant FPrevious;
  bool FForced;
};

class KernelVariantTest : public ::testing::TestWithParam<TKernelVariant> {
 protected:
  void SetUp() override {
    if (const char* why = WhyKernelVariantCannotRun(GetParam()))
      GTEST_SKIP() << "The " << KernelVariantName(GetParam()) << " kernels cannot run: " << why;
    ASSERT_TRUE(Kernel.Forced());
  }

  TForcedKernel Kernel{GetParam()};
  TNoise Noise{1024};
};

// Points in many cells and at lattice points, with negative coordinates and
// fractions near 0 and 1.
TEST_P(KernelVariantTest, NoiseBatchGivesTheBitsOfSinglePoints) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> coordinate(-300, 300);
  constexpr int Count = 32 * 64;
  std::vector<float> x(Count), y(Count), z(Count), batch(Count);
  for (int i = 0; i < Count; ++i) {
    x[i] = coordinate(random);
    y[i] = i % 5 == 0 ? std::round(coordinate(random)) : coordinate(random);
    z[i] = i % 3 == 0 ? 0.0f : std::nextafter(std::floor(coordinate(random)), 1000.0f);
  }
  ActiveKernels().NoiseBatch(Noise.Tables(), x.data(), y.data(), z.data(), batch.data());
  Noise.Noise3D(x.data() + 32, y.data() + 32, z.data() + 32, batch.data() + 32, Count - 32);
  for (int i = 0; i < Count; ++i)
    ASSERT_EQ(Bits(batch[i]), Bits(Noise.Noise3D(x[i], y[i], z[i]))) << "point " << i;
}

// The splits of X = 4 x + 600 at columns of x, padded on both sides with the
// edge columns as the renderer pads them.
class TColumnTable {
 public:
  static constexpr int Padding = BatchLanes;

  explicit TColumnTable(const std::vector<double>& x) {
    for (int i = -Padding; i < static_cast<int>(x.size()) + Padding; ++i)
      FX.push_back(x[static_cast<std::size_t>(std::clamp(i, 0, static_cast<int>(x.size()) - 1))]);
    FCell.resize(FX.size());
    FFraction0.resize(FX.size());
    FFraction1.resize(FX.size());
    FWeight.resize(FX.size());
    FSameCell.resize(FX.size());
    ActiveKernels().SplitNoiseColumns(FX.data(), static_cast<int>(FX.size()), 4, 600, FCell.data(),
                                      FFraction0.data(), FFraction1.data(), FWeight.data(),
                                      FSameCell.data());
  }

  TNoiseColumns View() const {
    return {FCell.data() + Padding, FFraction0.data() + Padding, FFraction1.data() + Padding,
            FWeight.data() + Padding, FSameCell.data() + Padding};
  }
  std::int32_t CellAt(int column) const {
    return FCell[static_cast<std::size_t>(column + Padding)];
  }

 private:
  std::vector<double> FX;
  std::vector<std::int32_t> FCell;
  std::vector<float> FFraction0;
  std::vector<float> FFraction1;
  std::vector<float> FWeight;
  std::vector<std::int32_t> FSameCell;
};

float ScalarSample(const TNoise& noise, double x, float y, float z) {
  return noise.Noise3D(static_cast<float>(4 * x + 600), y, z);
}

// Runs of every length at every place in a row: the chunks of the vector
// width, the groups of chunks, the overlapping last chunk and runs shorter
// than a chunk; steps along X so small that every lane of a chunk shares a
// cell, and so large that none do; Z on a lattice plane (as in stills) and
// between.
TEST_P(KernelVariantTest, NoiseAlongColumnsGivesTheBitsOfSinglePoints) {
  const TNoiseTables tables = Noise.Tables();
  const float rows[][2] = {
      {0.3f, 0.0f}, {-17.625f, 100.0f}, {255.9f, 100.5f}, {3.0f, 0.0f}, {-7.0f, 100.0f}};
  const double steps[] = {0.0004, 0.09, 0.25, 1.7};
  constexpr int Columns = 2 * BatchLanes + 5;
  for (const double step : steps) {
    std::vector<double> x(Columns);
    for (int column = 0; column < Columns; ++column) x[column] = -1.25 + step * column;
    const TColumnTable table(x);
    for (const auto& yz : rows) {
      TNoiseRow row{};
      ASSERT_TRUE(NoiseRowConstants(yz[0], yz[1], row));
      for (int first = 0; first < Columns; ++first)
        for (int count = 1; first + count <= Columns && count <= BatchLanes; ++count) {
          float results[BatchLanes + 1];
          std::fill(std::begin(results), std::end(results), -7.0f);
          ActiveKernels().NoiseAlongColumns(tables, row, table.View(), first, count, results);
          for (int lane = 0; lane <= BatchLanes; ++lane) {
            const float expected =
                lane < count ? ScalarSample(Noise, x[first + lane], yz[0], yz[1]) : -7.0f;
            ASSERT_EQ(Bits(results[lane]), Bits(expected))
                << "step " << step << ", columns " << first << " + " << count << ", lane " << lane;
          }
        }
    }
  }
}

// At lattice points every sample is a zero, of either sign: the sign must
// come out as the scalar code gives it, also where a still image's Z lies
// on a lattice plane and the far face decides it.
TEST_P(KernelVariantTest, NoiseAlongColumnsKeepsTheSignOfZerosOnTheLattice) {
  const TNoiseTables tables = Noise.Tables();
  // X = 4 x + 600 on every lattice line, or on every 16th or 32nd column, the
  // others in its cell, so that whole chunks and groups of chunks share one.
  for (const int perCell : {1, 16, 32}) {
    constexpr int Columns = 512;
    std::vector<double> x(Columns);
    for (int column = 0; column < Columns; ++column) x[column] = -150 + 0.25 * column / perCell;
    const TColumnTable table(x);
    int negativeZeros = 0;
    for (const float z : {0.0f, 100.0f, 37.0f})
      for (int y = -128; y < 128; ++y) {
        TNoiseRow row{};
        ASSERT_TRUE(NoiseRowConstants(static_cast<float>(y), z, row));
        for (int first = 0; first < Columns; first += BatchLanes) {
          float results[BatchLanes];
          ActiveKernels().NoiseAlongColumns(tables, row, table.View(), first, BatchLanes, results);
          for (int lane = 0; lane < BatchLanes; ++lane) {
            const float expected = ScalarSample(Noise, x[first + lane], static_cast<float>(y), z);
            ASSERT_EQ(Bits(results[lane]), Bits(expected))
                << perCell << " per cell, y " << y << ", z " << z << ", column " << first + lane;
            negativeZeros += std::signbit(expected) ? 1 : 0;
          }
        }
      }
    // The case this test is for.
    EXPECT_GT(negativeZeros, 0) << perCell << " per cell";
  }
}

// Coordinates beyond the quick split are marked, so that the caller takes
// them through Noise3D.
TEST_P(KernelVariantTest, SplitsMarkCoordinatesBeyondTheQuickRange) {
  std::vector<double> x(40, 0.5);
  x[20] = 3e9;
  const TColumnTable table(x);
  for (int column = 0; column < 40; ++column)
    EXPECT_EQ(table.CellAt(column) < 0, column == 20) << column;
  TNoiseRow row{};
  EXPECT_FALSE(NoiseRowConstants(2e9f, 100.0f, row));
  EXPECT_FALSE(NoiseRowConstants(0.5f, -2e9f, row));
}

// Random outputs and outputs on both sides of byte steps get the scalar
// check's byte; past +-1 the batch may leave a lane to the scalar check.
TEST_P(KernelVariantTest, ChannelBytesAreThoseOfTheScalarCheck) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> output(-1.1, 1.1);
  for (int round = 0; round < 200; ++round) {
    double outputs[BatchLanes];
    for (int lane = 0; lane < BatchLanes; ++lane) {
      const double value = output(random);
      // Every fourth lane just beside a step from one byte to the next.
      outputs[lane] =
          lane % 4 == 0 ? std::round(value * 255) / 255 + (lane % 8 - 4) * 1e-11 : value;
    }
    int bytes[BatchLanes];
    ActiveKernels().CertainChannelBytes(outputs, bytes);
    for (int lane = 0; lane < BatchLanes; ++lane) {
      const int scalar = CertainChannelByte(outputs[lane]);
      if (std::fabs(outputs[lane]) <= 1)
        ASSERT_EQ(bytes[lane], scalar) << outputs[lane];
      else
        ASSERT_TRUE(bytes[lane] == -1 || bytes[lane] == scalar) << outputs[lane];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, KernelVariantTest, ::testing::ValuesIn(AllKernelVariants),
                         [](const auto& testInfo) {
                           std::string name = KernelVariantName(testInfo.param);
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST(KernelDispatchTest, RendersWithTheBestVariantThisProcessorRunsUnlessOneIsForced) {
  const TKernelVariant before = ActiveKernelVariant();
  UseBestKernelVariant();
  const TKernelVariant best = ActiveKernelVariant();
  EXPECT_EQ(WhyKernelVariantCannotRun(best), nullptr);
  for (const TKernelVariant wider : {kvAvx2, kvAvx512}) {
    if (wider <= best) continue;
    EXPECT_NE(WhyKernelVariantCannotRun(wider), nullptr) << KernelVariantName(wider);
  }
  // The AVX-512 code on AVX2 is only ever forced.
  EXPECT_NE(best, kvAvx512OnAvx2);
  for (const TKernelVariant variant : AllKernelVariants) {
    const bool runs = WhyKernelVariantCannotRun(variant) == nullptr;
    EXPECT_EQ(ForceKernelVariant(variant), runs) << KernelVariantName(variant);
    EXPECT_EQ(ActiveKernelVariant(), runs ? variant : best) << KernelVariantName(variant);
    ForceKernelVariant(best);
  }
  EXPECT_EQ(ActiveKernels().Name, std::string(KernelVariantName(best)));
  ForceKernelVariant(before);
}

}  // namespace
