// Exports at wallpaper and print sizes: 7680 x 4320 in colour with Perlin
// noise of the large network, written to PNG, against the bands alone (the
// renderer's share) and the PNG encoder alone on pictures rendered before.
// The argument is the number of render threads (0: one per core); run under
// taskset for fewer cores.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "uBenchNetworks.h"
#include "uImageExport.h"
#include "uImageExportEncoders.h"
#include "uPatternRenderer.h"

namespace {

constexpr TRenderOptions ColorNoise{true, true, true, false};

TImageExportSettings Wallpaper8K() {
  TImageExportSettings settings;
  settings.Width = 7680;
  settings.Height = 4320;
  return settings;
}

std::string BenchFileName() {
  const char* folder = std::getenv("TMPDIR");
  return std::string(folder != nullptr ? folder : "/tmp") + "/visaro-export-bench.png";
}

void ExportPng8K(benchmark::State& state) {
  SetRenderThreadCount(static_cast<int>(state.range(0)));
  auto genotype = LargeNetwork(InputCountFor(ColorNoise), 7);
  for (auto _ : state)
    ExportImage(*genotype, BenchNoise(), ColorNoise, Wallpaper8K(), BenchFileName());
  state.counters["threads"] = RenderThreadCount();
  SetRenderThreadCount(0);
  unlink(BenchFileName().c_str());
}

void RenderBands8K(benchmark::State& state) {
  SetRenderThreadCount(static_cast<int>(state.range(0)));
  auto genotype = LargeNetwork(InputCountFor(ColorNoise), 7);
  std::vector<std::uint32_t> pixels;
  for (auto _ : state) {
    TPictureBands bands(*genotype, BenchNoise(), ColorNoise, Wallpaper8K());
    for (int band = 0; band < bands.BandCount(); ++band) bands.Render(band, pixels);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.counters["threads"] = RenderThreadCount();
  SetRenderThreadCount(0);
}

// The same picture drawn whole, as the zoom window draws: what the bands
// should cost.
void RenderWhole8K(benchmark::State& state) {
  SetRenderThreadCount(static_cast<int>(state.range(0)));
  auto genotype = LargeNetwork(InputCountFor(ColorNoise), 7);
  TPixelBuffer bitmap(7680, 4320);
  for (auto _ : state) {
    RenderGenotype(*genotype, bitmap, 1, BenchNoise(), ColorNoise);
    benchmark::DoNotOptimize(bitmap.Bits());
  }
  state.counters["threads"] = RenderThreadCount();
  SetRenderThreadCount(0);
}

// The bands are rendered once, outside the timing, and encoded to /dev/null.
void EncodePng8K(benchmark::State& state) {
  SetRenderThreadCount(static_cast<int>(state.range(0)));
  auto genotype = LargeNetwork(InputCountFor(ColorNoise), 7);
  TPictureBands bands(*genotype, BenchNoise(), ColorNoise, Wallpaper8K());
  std::vector<std::vector<std::uint32_t>> rendered(static_cast<std::size_t>(bands.BandCount()));
  for (int band = 0; band < bands.BandCount(); ++band)
    bands.Render(band, rendered[static_cast<std::size_t>(band)]);
  const int descriptor = open("/dev/null", O_WRONLY);
  for (auto _ : state) {
    export_detail::TDescriptorWriter writer(descriptor);
    auto encoder = export_detail::MakePngEncoder(writer, bands.Width(), bands.Height());
    for (int band = 0; band < bands.BandCount(); ++band)
      encoder->WriteBand(rendered[static_cast<std::size_t>(band)].data(), bands.RowCountOf(band));
    encoder->Finish();
    writer.Flush();
  }
  close(descriptor);
  state.counters["threads"] = RenderThreadCount();
  SetRenderThreadCount(0);
}

void ExportThreads(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}

BENCHMARK(ExportPng8K)->Apply(ExportThreads);
BENCHMARK(RenderBands8K)->Apply(ExportThreads);
BENCHMARK(RenderWhole8K)->Apply(ExportThreads);
BENCHMARK(EncodePng8K)->Apply(ExportThreads);

}  // namespace
