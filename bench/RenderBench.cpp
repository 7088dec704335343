// The pattern renderer: the reference path (the genotype's own activation,
// block by block) against the fast path (flat network, batches of blocks,
// all render threads) on the same genotypes.
//
// Sizes: a grid image (210 x 128) and the largest zoom (1600 x 1200), both at
// step 1. Networks: "Small" as the main window's restart makes them (the
// initial network, one split link, self-links), "Large" with 15 hidden nodes
// and 40 links. The last argument is the number of render threads (0: one
// per core). The reference zoom renders take tens of seconds each.
#include <benchmark/benchmark.h>

#include <memory>
#include <thread>
#include <vector>

#include "uBenchNetworks.h"
#include "uNEATRandom.h"
#include "uPatternRenderer.h"

namespace {

enum TNetworkSize { nsSmall, nsLarge };
enum TPath { rpReference, rpFast };

// Small networks get the inputs the restart gives them with Coords and
// Perlin noise on; large ones Perlin noise, in grey or colour.
void RenderBenchmark(benchmark::State& state, TPath path, TNetworkSize size, int width, int height,
                     bool useColor) {
  const TRenderOptions options{useColor, true, true, false};
  auto genotype = size == nsSmall ? RestartNetwork(InputCountFor(options), 7)
                                  : LargeNetwork(InputCountFor(options), 7);
  const int threads = static_cast<int>(state.range(0));
  SetRenderThreadCount(threads);
  TPixelBuffer bitmap(width, height);
  for (auto _ : state) {
    if (path == rpFast)
      RenderGenotype(*genotype, bitmap, 1, BenchNoise(), options);
    else
      RenderGenotypeReference(*genotype, bitmap, 1, BenchNoise(), options);
    benchmark::DoNotOptimize(bitmap.Bits());
  }
  state.counters["threads"] = path == rpFast ? RenderThreadCount() : 1;
  SetRenderThreadCount(0);
  const double evaluations = static_cast<double>(width) * height * (useColor ? 3 : 1);
  state.counters["evaluations/s"] =
      benchmark::Counter(evaluations, benchmark::Counter::kIsIterationInvariantRate);
}

void ReferenceThreads(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void FastThreads(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void ReferenceZoom(benchmark::internal::Benchmark* benchmark) {
  ReferenceThreads(benchmark);
  benchmark->Iterations(1);
}

BENCHMARK_CAPTURE(RenderBenchmark, GridReferenceSmall, rpReference, nsSmall, 210, 128, false)
    ->Apply(ReferenceThreads);
BENCHMARK_CAPTURE(RenderBenchmark, GridFastSmall, rpFast, nsSmall, 210, 128, false)
    ->Apply(FastThreads);
BENCHMARK_CAPTURE(RenderBenchmark, GridReferenceLarge, rpReference, nsLarge, 210, 128, false)
    ->Apply(ReferenceThreads);
BENCHMARK_CAPTURE(RenderBenchmark, GridFastLarge, rpFast, nsLarge, 210, 128, false)
    ->Apply(FastThreads);

BENCHMARK_CAPTURE(RenderBenchmark, ZoomGreyReferenceSmall, rpReference, nsSmall, 1600, 1200, false)
    ->Apply(ReferenceZoom);
BENCHMARK_CAPTURE(RenderBenchmark, ZoomGreyFastSmall, rpFast, nsSmall, 1600, 1200, false)
    ->Apply(FastThreads);
BENCHMARK_CAPTURE(RenderBenchmark, ZoomColorReferenceSmall, rpReference, nsSmall, 1600, 1200, true)
    ->Apply(ReferenceZoom);
BENCHMARK_CAPTURE(RenderBenchmark, ZoomColorFastSmall, rpFast, nsSmall, 1600, 1200, true)
    ->Apply(FastThreads);
BENCHMARK_CAPTURE(RenderBenchmark, ZoomGreyReferenceLarge, rpReference, nsLarge, 1600, 1200, false)
    ->Apply(ReferenceZoom);
BENCHMARK_CAPTURE(RenderBenchmark, ZoomGreyFastLarge, rpFast, nsLarge, 1600, 1200, false)
    ->Apply(FastThreads);
BENCHMARK_CAPTURE(RenderBenchmark, ZoomColorReferenceLarge, rpReference, nsLarge, 1600, 1200, true)
    ->Apply(ReferenceZoom);
BENCHMARK_CAPTURE(RenderBenchmark, ZoomColorFastLarge, rpFast, nsLarge, 1600, 1200, true)
    ->Apply(FastThreads);

// The main window's redraw at step 1: twelve restart networks of 210 x 128
// with its initial options (Coords only, grey), or with Perlin noise too.
void TwelveGridImages(benchmark::State& state, bool perlinNoise) {
  const TRenderOptions options{false, true, perlinNoise, false};
  std::vector<std::unique_ptr<TGenotype>> genotypes;
  for (std::uint32_t i = 0; i < 12; ++i)
    genotypes.push_back(RestartNetwork(InputCountFor(options), 100 + i));
  std::vector<TPixelBuffer> bitmaps(12, TPixelBuffer(210, 128));
  SetRenderThreadCount(static_cast<int>(state.range(0)));
  for (auto _ : state)
    for (std::size_t i = 0; i < genotypes.size(); ++i)
      RenderGenotype(*genotypes[i], bitmaps[i], 1, BenchNoise(), options);
  state.counters["threads"] = RenderThreadCount();
  SetRenderThreadCount(0);
}

BENCHMARK_CAPTURE(TwelveGridImages, Coords, false)->Apply(FastThreads);
BENCHMARK_CAPTURE(TwelveGridImages, CoordsAndNoise, true)->Apply(FastThreads);

}  // namespace
