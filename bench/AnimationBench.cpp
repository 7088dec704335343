// Animations: the live preview at the grid's image size (210 x 128) on two
// render threads, where 30 frames a second keep up with the window's timer,
// for the main window's networks; and the 1920 x 1080 colour morph with
// Perlin noise of two large networks (bench/data), one frame and the whole
// 5 s, 30 fps clip to MP4 on all cores.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "uAnimationExport.h"
#include "uBenchNetworks.h"

namespace {

enum TPreviewNetworks { pnSmall, pnLarge };

constexpr TRenderOptions WindowOptions{false, true, false, false};
constexpr TRenderOptions ColorNoise{true, true, true, false};

// Options sets only the number of inputs; the seed tells two networks of the same kind apart.
std::unique_ptr<TGenotype> PreviewNetwork(TPreviewNetworks networks, const TRenderOptions& options,
                                          std::uint32_t seed) {
  return networks == pnSmall ? RestartNetwork(InputCountFor(options), seed)
                             : LargeNetwork(InputCountFor(options), seed);
}

// The last in list order, which need not be the highest InnovationID: each enabled link overwrites
// the one before. With no enabled link the result is 0.
int LastEnabledLink(const TGenotype& genotype) {
  int innovation = 0;
  for (const TConnect* connect : genotype.ConnectList)
    if (connect->Enabled) innovation = connect->InnovationID;
  return innovation;
}

// Both networks are built for each kind, though only the morph uses the second. They are declared
// before the frame source made from them, so they are destroyed after it.
void PreviewFrames(benchmark::State& state, TAnimationKind kind, TPreviewNetworks networks,
                   TRenderOptions options) {
  auto first = PreviewNetwork(networks, options, 7);
  auto second = PreviewNetwork(networks, options, 8);
  std::unique_ptr<TFrameSource> frames;
  if (kind == akSweep)
    frames = MakeSweepFrames(*first, LastEnabledLink(*first), -3, 3, BenchNoise(), options);
  else if (kind == akMorph)
    frames = MakeMorphFrames(*first, *second, BenchNoise(), options);
  else
    frames = MakeFlowFrames(*first, {}, true, BenchNoise(), options);
  // The count is process-wide, so it goes back to 0, one thread per core, after the loop;
  // otherwise later benchmarks would also run on two threads.
  SetRenderThreadCount(2);
  TPixelBuffer bitmap(210, 128);
  // 90 frames at 30 a second make a 3 s clip.
  const TAnimationTiming timing{90, 30, aeLinear, true};
  int index = 0;
  for (auto _ : state) {
    frames->RenderFrame(FramePlace(timing, index), bitmap, 1);
    // After frame 89 comes frame 0 again, so the loop can run for as many iterations as the
    // library asks.
    index = (index + 1) % timing.FrameCount;
    benchmark::DoNotOptimize(bitmap.Bits());
  }
  SetRenderThreadCount(0);
  // One frame per iteration, scaled by the iterations and divided by the elapsed time: 20 ms a
  // frame shows as 50.
  state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

// Wall-clock time, because the CPU time of the benchmark's own thread would leave out the work of
// the other render threads.
void Preview(benchmark::internal::Benchmark* benchmark) {
  benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK_CAPTURE(PreviewFrames, SweepSmall, akSweep, pnSmall, WindowOptions)->Apply(Preview);
BENCHMARK_CAPTURE(PreviewFrames, MorphSmall, akMorph, pnSmall, WindowOptions)->Apply(Preview);
BENCHMARK_CAPTURE(PreviewFrames, SweepLargeColorNoise, akSweep, pnLarge, ColorNoise)
    ->Apply(Preview);
BENCHMARK_CAPTURE(PreviewFrames, MorphLargeColorNoise, akMorph, pnLarge, ColorNoise)
    ->Apply(Preview);
BENCHMARK_CAPTURE(PreviewFrames, FlowSmallColorNoise, akFlow, pnSmall, ColorNoise)->Apply(Preview);
BENCHMARK_CAPTURE(PreviewFrames, FlowLargeColorNoise, akFlow, pnLarge, ColorNoise)->Apply(Preview);

// The member order matters: Frames is initialised from First and Second, and is destroyed before
// them.
struct TLargeMorph {
  std::unique_ptr<TGenotype> First = FixtureNetwork("LargeMorphA.xml");
  std::unique_ptr<TGenotype> Second = FixtureNetwork("LargeMorphB.xml");
  std::unique_ptr<TFrameSource> Frames = MakeMorphFrames(*First, *Second, BenchNoise(), ColorNoise);
};

void LargeMorphFrame(benchmark::State& state) {
  // Done before the morph is constructed, as its member initialisers already load the networks.
  RegisterAllTransferFunctions();
  TLargeMorph morph;
  TPixelBuffer bitmap(1920, 1080);
  double position = 0;
  for (auto _ : state) {
    morph.Frames->RenderFrame({position, position}, bitmap, 1);
    // Rounding leaves the tenth position just under 0.9, so one more step follows, to just under
    // 1, before the return to 0: eleven positions, none above 1.
    position = position > 0.9 ? 0 : position + 0.1;
  }
  state.counters["threads"] = RenderThreadCount();
}

BENCHMARK(LargeMorphFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void LargeMorphToMp4(benchmark::State& state) {
  RegisterAllTransferFunctions();
  TLargeMorph morph;
  TAnimationExportRequest request;
  // The process id keeps benchmarks running at the same time from writing the same file.
  request.FileName = "/tmp/visaro-bench-morph-" + std::to_string(getpid()) + ".mp4";
  request.Width = 1920;
  request.Height = 1080;
  request.Timing = {150, 30, aeSmooth, false};
  for (auto _ : state) ExportAnimation(*morph.Frames, request);
  unlink(request.FileName.c_str());
  // An iteration is the whole clip of 150 frames, so an export of 10 s shows as 15.
  state.counters["frames/s"] =
      benchmark::Counter(150, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(LargeMorphToMp4)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
