// The renderer's kernel variants side by side on one core: the still of
// RenderCoresBench (bench/data/LargeMorphA.xml at 1600 x 1200 in colour with
// Perlin noise) drawn by each variant this processor runs, and the noise
// batch alone. A variant the processor lacks is skipped with the reason.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "uBenchNetworks.h"
#include "uPatternRenderer.h"
#include "uRenderKernels.h"

namespace {

using namespace render_detail;

constexpr TRenderOptions ColorNoise{true, true, true, false};

bool UseVariant(benchmark::State& state, TKernelVariant variant) {
  if (ForceKernelVariant(variant)) return true;
  state.SkipWithError(WhyKernelVariantCannotRun(variant));
  return false;
}

void StillVariant(benchmark::State& state, TKernelVariant variant) {
  auto genotype = FixtureNetwork("LargeMorphA.xml");
  SetRenderThreadCount(1);
  TPixelBuffer bitmap(1600, 1200);
  if (UseVariant(state, variant))
    for (auto _ : state) {
      RenderGenotype(*genotype, bitmap, 1, BenchNoise(), ColorNoise);
      benchmark::DoNotOptimize(bitmap.Bits());
    }
  UseBestKernelVariant();
  SetRenderThreadCount(0);
}

// A million samples at points of a 1600 x 1200 picture's scale.
void NoiseBatchVariant(benchmark::State& state, TKernelVariant variant) {
  constexpr int Count = 1 << 20;
  std::vector<float> x(Count), y(Count), z(Count), samples(Count);
  for (int i = 0; i < Count; ++i) {
    x[i] = -1.3f + 2.6f * static_cast<float>(i % 1600) / 1600;
    y[i] = 100.0f + 2.0f * static_cast<float>(i / 1600) / 1200;
    z[i] = 100.0f;
  }
  if (UseVariant(state, variant))
    for (auto _ : state) {
      BenchNoise().Noise3D(x.data(), y.data(), z.data(), samples.data(), Count);
      benchmark::DoNotOptimize(samples.data());
    }
  UseBestKernelVariant();
  state.counters["samples/s"] =
      benchmark::Counter(Count, benchmark::Counter::kIsIterationInvariantRate);
}

// Registered by hand: the names carry the variant's own name.
const bool Registered = [] {
  for (const TKernelVariant variant : AllKernelVariants) {
    const std::string name = KernelVariantName(variant);
    benchmark::RegisterBenchmark(("StillVariant/1600x1200/variant:" + name + "/cores:1").c_str(),
                                 StillVariant, variant)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("NoiseBatchVariant/variant:" + name + "/cores:1").c_str(),
                                 NoiseBatchVariant, variant)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
