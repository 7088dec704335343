// Reading the genes back from 7680 x 4320 PNG files, as File › Open, a drop
// or visaro-cli info does: the chunks are walked, no pixel is decoded. The
// files are written once, outside the timing, and stay in the page cache:
// the export dialog's PNG (its genes right after IHDR, as every picture the
// program writes has them), and libpng's single stream without genes (8 KB
// chunks, every one walked before the reader can say there are none).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "uBenchNetworks.h"
#include "uImageExport.h"
#include "uPictureGenes.h"

namespace {

constexpr TRenderOptions ColorNoise{true, true, true, false};

std::string BenchFile(const char* name) {
  const char* folder = std::getenv("TMPDIR");
  return std::string(folder != nullptr ? folder : "/tmp") + "/visaro-genes-bench-" + name;
}

// The large network's picture at 8K, with or without its genes.
std::string Picture8K(const char* name, bool genes, bool singleStream) {
  const std::string file = BenchFile(name);
  auto genotype = LargeNetwork(InputCountFor(ColorNoise), 7);
  TImageExportSettings settings;
  settings.Width = 7680;
  settings.Height = 4320;
  settings.SingleStreamPng = singleStream;
  TPictureOptions options;
  options.Render = ColorNoise;
  if (genes) settings.Genes = NetworkXml(*genotype, options);
  ExportImage(*genotype, BenchNoise(), ColorNoise, settings, file);
  return file;
}

void ReadGenes8KPng(benchmark::State& state) {
  const std::string file = Picture8K("genes.png", true, false);
  for (auto _ : state) {
    TGenotype genotype(&BenchPopulation());
    benchmark::DoNotOptimize(ReadGenesFromFile(file, genotype));
  }
  unlink(file.c_str());
}

void FindNoGenes8KSingleStreamPng(benchmark::State& state) {
  const std::string file = Picture8K("plain.png", false, true);
  for (auto _ : state) {
    const TPictureFile picture(file);
    benchmark::DoNotOptimize(FindPictureGenes(picture));
  }
  unlink(file.c_str());
}

BENCHMARK(ReadGenes8KPng)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FindNoGenes8KSingleStreamPng)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
