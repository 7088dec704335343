// RenderGenotype: the flat network evaluated in batches of blocks on all
// render threads, each thread taking whole groups of block columns.
#include <algorithm>
#include <atomic>
#include <thread>

#include "uPatternRenderer.h"
#include "uPatternRendererNetwork.h"
#include "uPatternRendererThreads.h"

using namespace render_detail;

namespace {

std::atomic<int> RequestedThreadCount{0};

// A group is at least a cache line of pixels wide, so threads seldom write
// the same line, and there are a few groups per thread to even out the load.
int ColumnsPerTask(const TRenderFrame& frame, int threadCount) {
  constexpr int PixelsPerCacheLine = 16;
  constexpr int TasksPerThread = 4;
  const int forCacheLines = (PixelsPerCacheLine + frame.Step - 1) / frame.Step;
  const int forBalance = (frame.BlockColumns + threadCount * TasksPerThread - 1) /
                         (threadCount * TasksPerThread);
  return std::max({1, forCacheLines, forBalance});
}

// Draws the blocks of columns first .. last - 1, column by column, a batch of
// lanes at a time.
class TColumnRenderer {
 public:
  TColumnRenderer(const TCompiledNetwork& network, const TRenderFrame& frame, const TNoise& noise,
                  TPixelBuffer& bitmap)
      : FFrame(frame), FNoise(noise), FBitmap(bitmap), FBatch(network),
        FFedCount(FedInputCount(frame.Options)), FInputCount(network.InputCount),
        FRelaxation(network.Relaxation) {}

  void DrawColumns(int first, int last) {
    const int rows = FFrame.BlockRows;
    const int blockCount = (last - first) * rows;
    for (int start = 0; start < blockCount; start += BatchLanes) {
      const int lanes = std::min(BatchLanes, blockCount - start);
      for (int lane = 0; lane < lanes; ++lane) {
        FBlockX[lane] = first + (start + lane) / rows;
        FBlockY[lane] = (start + lane) % rows;
      }
      DrawBatch(lanes);
    }
  }

 private:
  const TRenderFrame& FFrame;
  const TNoise& FNoise;
  TPixelBuffer& FBitmap;
  TNetworkBatch FBatch;
  int FFedCount;
  int FInputCount;
  bool FRelaxation;
  int FBlockX[BatchLanes] = {};
  int FBlockY[BatchLanes] = {};
  double FX[BatchLanes] = {};
  double FY[BatchLanes] = {};
  int FBytes[BatchLanes] = {};
  float FNoiseX[BatchLanes] = {};
  float FNoiseY[BatchLanes] = {};
  float FNoiseZ[BatchLanes] = {};
  float FSamples[BatchLanes] = {};
  std::uint8_t FChannels[BatchLanes][3] = {};

  void DrawBatch(int lanes) {
    SetBlockInputs(lanes);
    const bool useColor = FFrame.Options.UseColor;
    for (int pass = 0; pass < ColorPassCount(FFrame.Options); ++pass) {
      if (useColor) SetSelectors(pass);
      if (FRelaxation) {
        for (int lane = 0; lane < lanes; ++lane)
          FChannels[lane][pass] = ChannelByte(FBatch.EvaluateLaneExactly(lane));
        continue;
      }
      FBatch.Evaluate();
      CertainChannelBytes(FBatch.Output(), FBytes);
      for (int lane = 0; lane < lanes; ++lane) {
        int byte = FBytes[lane];
        if (byte < 0) byte = CertainChannelByte(FBatch.Output()[lane]);
        if (byte < 0) byte = ChannelByte(FBatch.EvaluateLaneExactly(lane));
        FChannels[lane][pass] = static_cast<std::uint8_t>(byte);
      }
    }
    for (int lane = 0; lane < lanes; ++lane)
      FillBlock(FBitmap, FFrame.Step, FBlockX[lane], FBlockY[lane],
                BlockColor(FChannels[lane], useColor));
  }

  // The fed rows: bias, coordinates, noise. Lanes past the last block keep
  // the values of an earlier batch; they are evaluated and never drawn.
  void SetBlockInputs(int lanes) {
    int row = 0;
    std::fill_n(FBatch.InputRow(row++), BatchLanes, 1.0);
    if (!FFrame.Options.Coords && !FFrame.Options.PerlinNoise) return;
    for (int lane = 0; lane < lanes; ++lane) {
      FX[lane] = BlockX(FFrame, FBlockX[lane]);
      FY[lane] = BlockY(FFrame, FBlockY[lane]);
    }
    if (FFrame.Options.Coords) {
      double* x = FBatch.InputRow(row++);
      double* y = FBatch.InputRow(row++);
      double* d = FBatch.InputRow(row++);
      for (int lane = 0; lane < BatchLanes; ++lane) {
        x[lane] = FX[lane];
        y[lane] = FY[lane];
        d[lane] = BlockDistance(FFrame, FX[lane], FY[lane]);
      }
    }
    if (FFrame.Options.PerlinNoise) {
      for (int sample = 0; sample < 4; ++sample) {
        for (int lane = 0; lane < BatchLanes; ++lane) {
          FNoiseX[lane] = NoiseCoordinate(FFrame, sample, FX[lane]);
          FNoiseY[lane] = NoiseCoordinate(FFrame, sample, FY[lane]);
        }
        std::fill_n(FNoiseZ, BatchLanes, FFrame.NoiseZ[static_cast<std::size_t>(sample)]);
        FNoise.Noise3D(FNoiseX, FNoiseY, FNoiseZ, FSamples, BatchLanes);
        double* noiseRow = FBatch.InputRow(row++);
        for (int lane = 0; lane < BatchLanes; ++lane) noiseRow[lane] = FSamples[lane];
      }
    }
  }

  // After the fed values, as SetInputValue overwrites them.
  void SetSelectors(int pass) {
    const auto& selectors = ColorSelectors[static_cast<std::size_t>(pass)];
    for (int i = 0; i < 3; ++i) {
      double* row = FBatch.InputRow(FInputCount - 1 - i);
      std::fill(row, row + BatchLanes, selectors[static_cast<std::size_t>(i)]);
    }
  }
};

}  // namespace

void SetRenderThreadCount(int count) { RequestedThreadCount.store(count); }

int RenderThreadCount() {
  const int requested = RequestedThreadCount.load();
  if (requested >= 1) return requested;
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void RenderGenotype(TGenotype& genotype, TPixelBuffer& bitmap, int step, const TNoise& noise,
                    const TRenderOptions& options) {
  const TRenderFrame frame = BeginRender(genotype, bitmap, step, options);
  const std::optional<TCompiledNetwork> network = CompileNetwork(genotype, frame);
  if (!network) {
    RenderGenotypeReference(genotype, bitmap, step, noise, options);
    return;
  }
  if (frame.BlockColumns <= 0 || frame.BlockRows <= 0) return;

  const int threadCount = RenderThreadCount();
  const int columnsPerTask = ColumnsPerTask(frame, threadCount);
  const int taskCount = (frame.BlockColumns + columnsPerTask - 1) / columnsPerTask;
  std::vector<std::unique_ptr<TColumnRenderer>> renderers(
      static_cast<std::size_t>(std::min(threadCount, taskCount)));
  RunParallel(threadCount, taskCount, [&](int worker, int task) {
    auto& renderer = renderers[static_cast<std::size_t>(worker)];
    if (!renderer) renderer = std::make_unique<TColumnRenderer>(*network, frame, noise, bitmap);
    const int first = task * columnsPerTask;
    renderer->DrawColumns(first, std::min(frame.BlockColumns, first + columnsPerTask));
  });

  // The genotype ends as the reference path leaves it: with the activation
  // of the last evaluation, made by its own calls.
  TFedInputs inputs{};
  ComputeBlockInputs(frame, noise, frame.BlockColumns - 1, frame.BlockRows - 1, inputs);
  EvaluateThroughGenotype(genotype, inputs, FedInputCount(options), options.UseColor,
                          ColorPassCount(options) - 1);
}
