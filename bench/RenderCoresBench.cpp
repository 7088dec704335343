// The renderer's figures by core count, each with the cores in its name: run
// visaro-bench under taskset with at least that many cores (taskset -c 8-14
// for 7). Where a figure is a ratio, both sides are timed in the same
// iteration, so that a change in the machine's load moves both.
//
// - Still: bench/data/LargeMorphA.xml at 1600 x 1200 (and 3200 x 2400) in
//   colour with Perlin noise, and how many times faster N cores draw it than
//   one ("speedup"), with the CPU time both take ("cpu ratio").
// - Export8K: 7680 x 4320 in colour with Perlin noise to PNG and BMP, for a
//   restart network and the large one, and what the PNG costs over its bands
//   alone and over the BMP.
// - MorphToMp4: 60 frames of the 1920 x 1080 morph of bench/data to MP4.
// - GridOfTwelve: the main window's redraw at step 1, twelve restart
//   networks of 210 x 128.
// - BredGridOfTwelve: the same redraw of a grid bred for 20 generations (3
//   images clicked in each) with Classic, and with every block but Product,
//   feed-forward evaluation and plain images replaced.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "uAnimationExport.h"
#include "uBenchNetworks.h"
#include "uImageEvolutionModel.h"
#include "uImageExport.h"
#include "uNEATRandom.h"
#include "uPatternRenderer.h"
#include "uTransferFunctionClasses.h"

namespace {

constexpr TRenderOptions ColorNoise{true, true, true, false};

// Wall-clock and process CPU seconds.
struct TTimes {
  double Wall = 0;
  double Cpu = 0;
};

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

template <class TWork>
TTimes Timed(TWork&& work) {
  const double cpu = ProcessCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  work();
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  return {wall.count(), ProcessCpuSeconds() - cpu};
}

int CoresOf(const benchmark::State& state) {
  return static_cast<int>(state.range(0));
}

std::string TempName(const char* name) {
  const char* folder = std::getenv("TMPDIR");
  return std::string(folder != nullptr ? folder : "/tmp") + "/visaro-bench-" +
         std::to_string(getpid()) + "-" + name;
}

// ---- Stills ----

void Still(benchmark::State& state, int width, int height) {
  auto genotype = FixtureNetwork("LargeMorphA.xml");
  SetRenderThreadCount(CoresOf(state));
  TPixelBuffer bitmap(width, height);
  for (auto _ : state) {
    RenderGenotype(*genotype, bitmap, 1, BenchNoise(), ColorNoise);
    benchmark::DoNotOptimize(bitmap.Bits());
  }
  SetRenderThreadCount(0);
  state.counters["evaluations/s"] =
      benchmark::Counter(3.0 * width * height, benchmark::Counter::kIsIterationInvariantRate);
}

// N renders of one core each, on N threads at once: what the machine gives
// N cores that share nothing but the hardware; the time of the slowest.
double IndependentRenders(int count, int width, int height) {
  std::vector<std::unique_ptr<TGenotype>> genotypes;
  std::vector<TPixelBuffer> bitmaps;
  for (int i = 0; i < count; ++i) {
    genotypes.push_back(FixtureNetwork("LargeMorphA.xml"));
    bitmaps.emplace_back(width, height);
  }
  SetRenderThreadCount(1);
  std::vector<std::thread> threads;
  return Timed([&] {
           for (int i = 0; i < count; ++i)
             threads.emplace_back([&, i] {
               RenderGenotype(*genotypes[static_cast<std::size_t>(i)],
                              bitmaps[static_cast<std::size_t>(i)], 1, BenchNoise(), ColorNoise);
             });
           for (std::thread& thread : threads) thread.join();
         })
      .Wall;
}

// One core and N cores in turn; the time shown is N cores'. "ceiling" is
// the speedup of N independent one-core renders at once (N pictures in the
// time of the slowest): about what a parallel render can reach on this
// machine, whose cores slow each other down.
void StillSpeedup(benchmark::State& state, int width, int height) {
  auto genotype = FixtureNetwork("LargeMorphA.xml");
  TPixelBuffer bitmap(width, height);
  TTimes one, many;
  double independent = 0;
  const int cores = CoresOf(state);
  for (auto _ : state) {
    SetRenderThreadCount(1);
    const TTimes first =
        Timed([&] { RenderGenotype(*genotype, bitmap, 1, BenchNoise(), ColorNoise); });
    SetRenderThreadCount(cores);
    const TTimes second =
        Timed([&] { RenderGenotype(*genotype, bitmap, 1, BenchNoise(), ColorNoise); });
    independent += IndependentRenders(cores, width, height);
    one.Wall += first.Wall;
    one.Cpu += first.Cpu;
    many.Wall += second.Wall;
    many.Cpu += second.Cpu;
    state.SetIterationTime(second.Wall);
  }
  SetRenderThreadCount(0);
  const double n = static_cast<double>(state.iterations());
  state.counters["1 core ms"] = 1e3 * one.Wall / n;
  state.counters["speedup"] = one.Wall / many.Wall;
  state.counters["cpu ratio"] = many.Cpu / one.Cpu;
  state.counters["ceiling"] = cores * one.Wall / independent;
}

void StillCores(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgName("cores")->Arg(1)->Arg(2)->Arg(7)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK_CAPTURE(Still, 1600x1200, 1600, 1200)->Apply(StillCores);
BENCHMARK_CAPTURE(StillSpeedup, 1600x1200, 1600, 1200)
    ->ArgName("cores")
    ->Arg(7)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(StillSpeedup, 3200x2400, 3200, 2400)
    ->ArgName("cores")
    ->Arg(7)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);

// ---- 8K exports ----

enum TExportNetwork { enSmall, enLarge };

std::unique_ptr<TGenotype> ExportNetwork(TExportNetwork network) {
  const int inputs = InputCountFor(ColorNoise);
  return network == enSmall ? RestartNetwork(inputs, 7) : LargeNetwork(inputs, 7);
}

TImageExportSettings Wallpaper8K(TImageFileFormat format) {
  TImageExportSettings settings;
  settings.Width = 7680;
  settings.Height = 4320;
  settings.Format = format;
  return settings;
}

void ExportTo(TGenotype& genotype, TImageFileFormat format, const std::string& fileName) {
  ExportImage(genotype, BenchNoise(), ColorNoise, Wallpaper8K(format), fileName);
}

void RenderBandsOnly(TGenotype& genotype, std::vector<std::uint32_t>& pixels) {
  TPictureBands bands(genotype, BenchNoise(), ColorNoise, Wallpaper8K(TImageFileFormat::ifPNG));
  for (int band = 0; band < bands.BandCount(); ++band) bands.Render(band, pixels);
  benchmark::DoNotOptimize(pixels.data());
}

void Export8K(benchmark::State& state, TExportNetwork network, TImageFileFormat format) {
  auto genotype = ExportNetwork(network);
  SetRenderThreadCount(CoresOf(state));
  const std::string fileName =
      TempName(format == TImageFileFormat::ifPNG ? "export.png" : "export.bmp");
  for (auto _ : state) ExportTo(*genotype, format, fileName);
  SetRenderThreadCount(0);
  struct stat file {};
  if (stat(fileName.c_str(), &file) == 0)
    state.counters["MB"] = static_cast<double>(file.st_size) / 1e6;
  unlink(fileName.c_str());
}

// The bands alone, the PNG and the BMP in turn; the time shown is the PNG's.
void Export8KOverhead(benchmark::State& state, TExportNetwork network) {
  auto genotype = ExportNetwork(network);
  SetRenderThreadCount(CoresOf(state));
  const std::string png = TempName("overhead.png");
  const std::string bmp = TempName("overhead.bmp");
  std::vector<std::uint32_t> pixels;
  double bandsSeconds = 0, pngSeconds = 0, bmpSeconds = 0;
  for (auto _ : state) {
    bandsSeconds += Timed([&] { RenderBandsOnly(*genotype, pixels); }).Wall;
    const double seconds = Timed([&] { ExportTo(*genotype, TImageFileFormat::ifPNG, png); }).Wall;
    pngSeconds += seconds;
    bmpSeconds += Timed([&] { ExportTo(*genotype, TImageFileFormat::ifBMP, bmp); }).Wall;
    state.SetIterationTime(seconds);
  }
  SetRenderThreadCount(0);
  unlink(png.c_str());
  unlink(bmp.c_str());
  const double n = static_cast<double>(state.iterations());
  state.counters["bands ms"] = 1e3 * bandsSeconds / n;
  state.counters["bmp ms"] = 1e3 * bmpSeconds / n;
  state.counters["png/bands"] = pngSeconds / bandsSeconds;
  state.counters["png/bmp"] = pngSeconds / bmpSeconds;
}

void ExportCores(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgName("cores")->Arg(7)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}

BENCHMARK_CAPTURE(Export8K, PngLarge, enLarge, TImageFileFormat::ifPNG)->Apply(ExportCores);
BENCHMARK_CAPTURE(Export8K, PngSmall, enSmall, TImageFileFormat::ifPNG)->Apply(ExportCores);
BENCHMARK_CAPTURE(Export8K, BmpSmall, enSmall, TImageFileFormat::ifBMP)->Apply(ExportCores);
BENCHMARK_CAPTURE(Export8KOverhead, Small, enSmall)
    ->ArgName("cores")
    ->Arg(2)
    ->Arg(7)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(Export8KOverhead, Large, enLarge)
    ->ArgName("cores")
    ->Arg(7)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);

// ---- The morph to MP4 ----

void MorphToMp4(benchmark::State& state) {
  auto first = FixtureNetwork("LargeMorphA.xml");
  auto second = FixtureNetwork("LargeMorphB.xml");
  auto frames = MakeMorphFrames(*first, *second, BenchNoise(), ColorNoise);
  SetRenderThreadCount(CoresOf(state));
  TAnimationExportRequest request;
  request.FileName = TempName("morph.mp4");
  request.Width = 1920;
  request.Height = 1080;
  request.Timing = {60, 30, aeSmooth, false};
  for (auto _ : state) ExportAnimation(*frames, request);
  SetRenderThreadCount(0);
  unlink(request.FileName.c_str());
  state.counters["frames/s"] =
      benchmark::Counter(request.Timing.FrameCount, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(MorphToMp4)
    ->Name("MorphToMp4/1920x1080/frames:60")
    ->ArgName("cores")
    ->Arg(7)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

// ---- The grid ----

void GridOfTwelve(benchmark::State& state, TRenderOptions options) {
  std::vector<std::unique_ptr<TGenotype>> genotypes;
  for (std::uint32_t i = 0; i < 12; ++i)
    genotypes.push_back(RestartNetwork(InputCountFor(options), 100 + i));
  std::vector<TPixelBuffer> bitmaps(12, TPixelBuffer(210, 128));
  SetRenderThreadCount(CoresOf(state));
  for (auto _ : state)
    for (std::size_t i = 0; i < genotypes.size(); ++i)
      RenderGenotype(*genotypes[i], bitmaps[i], 1, BenchNoise(), options);
  SetRenderThreadCount(0);
}

void GridCores(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgName("cores")->Arg(1)->Arg(2)->Arg(7)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK_CAPTURE(GridOfTwelve, Step1Coords, TRenderOptions{false, true, false, false})
    ->Apply(GridCores);
BENCHMARK_CAPTURE(GridOfTwelve, Step1CoordsAndNoise, TRenderOptions{false, true, true, false})
    ->Apply(GridCores);
BENCHMARK_CAPTURE(GridOfTwelve, Step1ColorCoordsAndNoise, ColorNoise)->Apply(GridCores);

TImageLanguage BlocksLanguage() {
  TImageLanguage language;
  language.Blocks = TTransferFunctionChoice::Named(
      {"Sigmoid", "Gaussian", "Sine", "Cosine", "Linear", "Absolute", "Step", "Triangle"});
  language.Evaluation = neFeedForward;
  language.PlainImageRetries = 8;
  return language;
}

void BredGridOfTwelve(benchmark::State& state, bool blocks, TRenderOptions options) {
  RegisterAllTransferFunctions();
  TImageEvolutionModel model;
  model.SetRenderOptions(options);
  if (blocks) model.SetLanguage(BlocksLanguage());
  RandomGenerator.SetSeed(3);
  std::mt19937 clicks(3);
  model.Restart(12);
  for (int generation = 0; generation < 20; ++generation) {
    for (int click = 0; click < 3; ++click)
      model.AddClick(std::uniform_int_distribution<int>(0, 11)(clicks));
    model.NewGeneration();
  }
  std::vector<TPixelBuffer> bitmaps(12, TPixelBuffer(210, 128));
  SetRenderThreadCount(CoresOf(state));
  for (auto _ : state)
    for (int i = 0; i < 12; ++i)
      RenderGenotype(model.Genotype(i), bitmaps[static_cast<std::size_t>(i)], 1, model.Noise(),
                     options);
  SetRenderThreadCount(0);
}

BENCHMARK_CAPTURE(BredGridOfTwelve, Classic, false, TRenderOptions{true, true, false, false})
    ->Apply(GridCores);
BENCHMARK_CAPTURE(BredGridOfTwelve, Blocks, true, TRenderOptions{true, true, false, false})
    ->Apply(GridCores);
BENCHMARK_CAPTURE(BredGridOfTwelve, ClassicNoise, false, ColorNoise)->Apply(GridCores);
BENCHMARK_CAPTURE(BredGridOfTwelve, BlocksNoise, true, ColorNoise)->Apply(GridCores);

}  // namespace
