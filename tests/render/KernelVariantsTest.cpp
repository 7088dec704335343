// The renderer's vector kernels, each variant this build holds: every one
// the processor runs must give the bits of the scalar code (the noise, the
// channel bytes); one it cannot run is skipped with the reason, and the
// seam that forces variants refuses it without changing anything. The
// renders themselves run on every variant through the whole render suite
// (RenderTestsOnKernel.* in CTest, see uKernelVariantEnvironment.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "Noise.h"
#include "uPatternRendererNetwork.h"
#include "uRenderKernels.h"

namespace {

using namespace render_detail;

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
    ASSERT_EQ(batch[i], Noise.Noise3D(x[i], y[i], z[i])) << "point " << i;
}

struct TRowRun {
  int First;
  int Count;
};

// Runs of every length at every place in a batch: the chunks of the vector
// width, the groups of chunks, the overlapping last chunk and runs shorter
// than a chunk; steps along X so small that every lane of a chunk shares a
// cell, and so large that none do.
TEST_P(KernelVariantTest, NoiseAlongRowGivesTheBitsOfSinglePoints) {
  const TNoiseTables tables = Noise.Tables();
  const float rows[][2] = {{0.3f, 0.0f}, {-17.625f, 100.0f}, {255.9f, 100.5f}};
  const double steps[] = {0.0004, 0.09, 1.7};
  for (const auto& yz : rows) {
    TNoiseRow row{};
    ASSERT_TRUE(NoiseRowConstants(yz[0], yz[1], row));
    for (const double step : steps) {
      double x[BatchLanes];
      for (int lane = 0; lane < BatchLanes; ++lane) x[lane] = -1.25 + step * lane;
      for (int first = 0; first < BatchLanes; ++first)
        for (int count = 1; first + count <= BatchLanes; ++count) {
          float results[BatchLanes];
          std::fill(std::begin(results), std::end(results), -7.0f);
          ASSERT_TRUE(ActiveKernels().NoiseAlongRow(tables, row, x, 4, 600, first, count, results));
          for (int lane = 0; lane < BatchLanes; ++lane) {
            const bool inside = lane >= first && lane < first + count;
            const float expected =
                inside ? Noise.Noise3D(static_cast<float>(4 * x[lane] + 600), yz[0], yz[1]) : -7.0f;
            ASSERT_EQ(results[lane], expected)
                << "step " << step << ", lanes " << first << " + " << count << ", lane " << lane;
          }
        }
    }
  }
}

TEST_P(KernelVariantTest, NoiseAlongRowLeavesCoordinatesBeyondTheQuickRangeToTheCaller) {
  TNoiseRow row{};
  ASSERT_TRUE(NoiseRowConstants(0.5f, 100.0f, row));
  double x[BatchLanes] = {};
  x[20] = 3e9;
  float results[BatchLanes];
  EXPECT_FALSE(ActiveKernels().NoiseAlongRow(Noise.Tables(), row, x, 1, 0, 16, 8, results));
  // The lane outside the run does not count.
  EXPECT_TRUE(ActiveKernels().NoiseAlongRow(Noise.Tables(), row, x, 1, 0, 0, 20, results));
  EXPECT_FALSE(NoiseRowConstants(2e9f, 100.0f, row));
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
