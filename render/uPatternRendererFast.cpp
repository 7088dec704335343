// RenderGenotype: the flat network evaluated in batches of blocks on all
// render threads, each thread taking whole bands of block rows. Bands keep
// each thread's pixels contiguous in memory; groups of columns made threads
// write the same cache lines on every row.
//
// The noise samples depend only on the frame and the noise, never on the
// network, and the grid draws twelve images of one geometry in a row: a
// render keeps its samples in a small cache, and later renders of the same
// inputs copy them instead of computing them again.
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "uNEATMisc.h"
#include "uNEATStrFunctions.h"
#include "uPatternRenderer.h"
#include "uPatternRendererBands.h"
#include "uPatternRendererNetwork.h"
#include "uPatternRendererThreads.h"
#include "uRenderKernels.h"

using namespace render_detail;

namespace {

std::atomic<int> RequestedThreadCount{0};

void ComputeCoordinateRows(const TRenderFrame& frame, const int* bx, const int* by, double* x,
                           double* y, double* d) {
  for (int lane = 0; lane < BatchLanes; ++lane) {
    x[lane] = BlockX(frame, bx[lane]);
    y[lane] = BlockY(frame, by[lane]);
    d[lane] = BlockDistance(frame, x[lane], y[lane]);
  }
}

// Everything the noise samples of a render depend on; floats by their bits,
// so that only renders with exactly the same samples match.
struct TNoiseFieldKey {
  std::uint64_t NoiseSerial = 0;
  int Step = 0;
  int BlockColumns = 0;
  int BlockRows = 0;
  std::array<std::uint32_t, 6> FrameBits{};
  std::array<std::uint64_t, 4> OffsetBits{};
  std::array<std::uint64_t, 4> OffsetYBits{};
  std::array<std::uint32_t, 4> ZBits{};
  bool operator==(const TNoiseFieldKey&) const = default;
};

TNoiseFieldKey NoiseFieldKey(const TRenderFrame& frame, const TNoise& noise) {
  TNoiseFieldKey key;
  key.NoiseSerial = noise.Serial();
  key.Step = frame.Step;
  key.BlockColumns = frame.BlockColumns;
  key.BlockRows = frame.BlockRows;
  key.FrameBits = {std::bit_cast<std::uint32_t>(frame.ScaleX),
                   std::bit_cast<std::uint32_t>(frame.ScaleY),
                   std::bit_cast<std::uint32_t>(frame.Aspect),
                   std::bit_cast<std::uint32_t>(frame.HalfBlockX),
                   std::bit_cast<std::uint32_t>(frame.HalfBlockY),
                   std::bit_cast<std::uint32_t>(frame.NoiseModifier)};
  for (std::size_t i = 0; i < 4; ++i) {
    key.OffsetBits[i] = std::bit_cast<std::uint64_t>(frame.NoiseOffsets[i]);
    key.OffsetYBits[i] = std::bit_cast<std::uint64_t>(frame.NoiseOffsetsY[i]);
    key.ZBits[i] = std::bit_cast<std::uint32_t>(frame.NoiseZ[i]);
  }
  return key;
}

// The four samples of every block, sample by sample: sample s of block b
// (row-major) at s * BlockCount + b.
struct TNoiseField {
  TNoiseFieldKey Key;
  std::size_t BlockCount = 0;
  std::unique_ptr<float[]> Samples;
};

// Larger renders (a zoom at step 1) are rare and would hold megabytes.
constexpr std::size_t MaxCachedBlocks = 65536;
// The grid's coarse and full passes and the zoom window's coarse pass.
constexpr std::size_t MaxCachedFields = 4;

// Fields are immutable once published; a render holds its own reference, so
// a field dropped meanwhile stays valid until that render ends.
class TNoiseFieldCache {
 public:
  std::shared_ptr<const TNoiseField> Find(const TNoiseFieldKey& key) {
    std::lock_guard lock(FMutex);
    const auto found = std::find_if(FFields.begin(), FFields.end(),
                                    [&](const auto& field) { return field->Key == key; });
    if (found == FFields.end()) return nullptr;
    std::rotate(FFields.begin(), found, found + 1);
    return FFields.front();
  }

  void Publish(std::shared_ptr<const TNoiseField> field) {
    std::lock_guard lock(FMutex);
    std::erase_if(FFields, [&](const auto& cached) { return cached->Key == field->Key; });
    FFields.insert(FFields.begin(), std::move(field));
    if (FFields.size() > MaxCachedFields) FFields.pop_back();
  }

 private:
  std::mutex FMutex;
  // The most recently used first.
  std::vector<std::shared_ptr<const TNoiseField>> FFields;
};

TNoiseFieldCache& NoiseFieldCache() {
  static TNoiseFieldCache cache;
  return cache;
}

// Where a render's noise samples come from and go to: a cached field to
// copy from, or a new one that each band fills for its own blocks.
struct TNoiseSource {
  const float* Cached = nullptr;
  float* Stored = nullptr;
  std::size_t BlockCount = 0;
};

// The first block of each task over blocks First .. Last - 1 (row after
// row), and Last: whole batches, each task a share of what is left, so that
// the last tasks are single batches and no thread waits long for another
// while work remains. Consecutive blocks keep a thread's pixels together.
std::vector<std::size_t> TaskStarts(std::size_t first, std::size_t last, int threadCount) {
  const std::size_t lanes = BatchLanes;
  std::size_t remaining = (last - first + lanes - 1) / lanes;
  const std::size_t shares = 2 * static_cast<std::size_t>(threadCount);
  std::vector<std::size_t> starts;
  for (std::size_t batch = 0; remaining > 0;) {
    starts.push_back(first + batch * lanes);
    const std::size_t size =
        threadCount <= 1 ? remaining : std::max<std::size_t>(1, remaining / shares);
    batch += size;
    remaining -= size;
  }
  starts.push_back(last);
  return starts;
}

// Where a band's block colours go: the picture itself, each block filled,
// or one colour per block, block row FirstRow at the start.
struct TBlockTarget {
  TPixelBuffer* Bitmap = nullptr;
  std::uint32_t* Colors = nullptr;
  int FirstRow = 0;
};

// Draws the blocks of block rows first .. last - 1, row by row, a batch of
// lanes at a time.
class TBandRenderer {
 public:
  TBandRenderer(const TCompiledNetwork& network, const TRenderFrame& frame, const TNoise& noise,
                const TNoiseSource& noiseSource, const TBlockTarget& target)
      : FFrame(frame),
        FNoise(noise),
        FNoiseTables(noise.Tables()),
        FNoiseSource(noiseSource),
        FTarget(target),
        FBatch(network),
        FRelaxation(network.Relaxation) {}

  // Blocks First .. Last - 1, counted row after row.
  void DrawBlocks(std::size_t first, std::size_t last) {
    const std::size_t columns = static_cast<std::size_t>(FFrame.BlockColumns);
    int bx = static_cast<int>(first % columns);
    int by = static_cast<int>(first / columns);
    for (std::size_t start = first; start < last; start += BatchLanes) {
      const int lanes = static_cast<int>(std::min<std::size_t>(BatchLanes, last - start));
      for (int lane = 0; lane < lanes; ++lane) {
        FBlockX[lane] = bx;
        FBlockY[lane] = by;
        if (++bx == FFrame.BlockColumns) {
          bx = 0;
          ++by;
        }
      }
      DrawBatch(start, lanes);
    }
  }

 private:
  const TRenderFrame& FFrame;
  const TNoise& FNoise;
  TNoiseTables FNoiseTables;
  const TNoiseSource& FNoiseSource;
  const TBlockTarget& FTarget;
  TNetworkBatch FBatch;
  bool FRelaxation;
  int FBlockX[BatchLanes] = {};
  int FBlockY[BatchLanes] = {};
  double FX[BatchLanes] = {};
  double FY[BatchLanes] = {};
  double FDistance[BatchLanes] = {};
  int FBytes[BatchLanes] = {};
  float FSamples[BatchLanes] = {};
  std::uint8_t FChannels[BatchLanes][3] = {};
  // The noise's constants along the block row last sampled, for each sample;
  // false where the row's Y or Z is too large for the quick split.
  int FNoiseRow = -1;
  TNoiseRow FRowConstants[4] = {};
  bool FQuickRow[4] = {};

  void DrawBatch(std::size_t firstBlock, int lanes) {
    SetBlockInputs(firstBlock, lanes);
    const bool useColor = FFrame.Options.UseColor;
    const int colors = ColorPassCount(FFrame.Options);
    if (FRelaxation) {
      for (int color = 0; color < colors; ++color)
        for (int lane = 0; lane < lanes; ++lane)
          FChannels[lane][color] = ChannelByte(FBatch.EvaluateLaneExactly(lane, color));
    } else {
      FBatch.Evaluate();
      for (int color = 0; color < colors; ++color) {
        CertainChannelBytes(FBatch.Output(color), FBytes);
        for (int lane = 0; lane < lanes; ++lane) {
          int byte = FBytes[lane];
          if (byte < 0) byte = CertainChannelByte(FBatch.Output(color)[lane]);
          if (byte < 0) byte = ChannelByte(FBatch.EvaluateLaneExactly(lane, color));
          FChannels[lane][color] = static_cast<std::uint8_t>(byte);
        }
      }
    }
    if (FTarget.Colors != nullptr) {
      const std::size_t columns = static_cast<std::size_t>(FFrame.BlockColumns);
      for (int lane = 0; lane < lanes; ++lane)
        FTarget.Colors[static_cast<std::size_t>(FBlockY[lane] - FTarget.FirstRow) * columns +
                       static_cast<std::size_t>(FBlockX[lane])] =
            BlockColor(FChannels[lane], useColor);
      return;
    }
    for (int lane = 0; lane < lanes; ++lane)
      FillBlock(*FTarget.Bitmap, FFrame.Step, FBlockX[lane], FBlockY[lane],
                BlockColor(FChannels[lane], useColor));
  }

  // The fed rows: coordinates and noise (the bias row never changes). Lanes
  // past the last block keep the values of an earlier batch; they are
  // evaluated and never drawn.
  void SetBlockInputs(std::size_t firstBlock, int lanes) {
    const TRenderOptions& options = FFrame.Options;
    if (!options.Coords && !options.PerlinNoise) return;
    ComputeCoordinateRows(FFrame, FBlockX, FBlockY, FX, FY, FDistance);
    int fed = 1;
    if (options.Coords)
      for (const double* values : {FX, FY, FDistance})
        if (double* row = FBatch.FedRow(fed++)) std::copy_n(values, BatchLanes, row);
    if (!options.PerlinNoise) return;
    for (int sample = 0; sample < 4; ++sample) {
      double* row = FBatch.FedRow(fed++);
      const std::size_t offset =
          static_cast<std::size_t>(sample) * FNoiseSource.BlockCount + firstBlock;
      if (FNoiseSource.Cached != nullptr) {
        if (row != nullptr) std::copy_n(FNoiseSource.Cached + offset, lanes, row);
        continue;
      }
      ComputeNoiseSamples(sample, lanes);
      if (row != nullptr) std::copy_n(FSamples, BatchLanes, row);
      if (FNoiseSource.Stored != nullptr)
        std::copy_n(FSamples, lanes, FNoiseSource.Stored + offset);
    }
  }

  // Sample Sample of the lanes into FSamples, a block row at a time: along a
  // row only X changes.
  void ComputeNoiseSamples(int sample, int lanes) {
    const std::size_t s = static_cast<std::size_t>(sample);
    for (int lane = 0; lane < lanes;) {
      const int by = FBlockY[lane];
      int end = lane + 1;
      while (end < lanes && FBlockY[end] == by) ++end;
      if (by != FNoiseRow) SetNoiseRow(by);
      if (!FQuickRow[s] ||
          !ActiveKernels().NoiseAlongRow(FNoiseTables, FRowConstants[s], FX, NoiseScales[s],
                                         FFrame.NoiseOffsets[s], lane, end - lane, FSamples))
        for (int l = lane; l < end; ++l)
          FSamples[l] = FNoise.Noise3D(NoiseCoordinate(FFrame, sample, FX[l]),
                                       NoiseCoordinateY(FFrame, sample, FY[l]), FFrame.NoiseZ[s]);
      lane = end;
    }
  }

  void SetNoiseRow(int by) {
    FNoiseRow = by;
    const double y = BlockY(FFrame, by);
    for (std::size_t s = 0; s < 4; ++s)
      FQuickRow[s] = NoiseRowConstants(NoiseCoordinateY(FFrame, static_cast<int>(s), y),
                                       FFrame.NoiseZ[s], FRowConstants[s]);
  }
};

}  // namespace

void SetRenderThreadCount(int count) {
  RequestedThreadCount.store(count);
}

int RenderThreadCount() {
  const int requested = RequestedThreadCount.load();
  if (requested >= 1) return requested;
  // The cores this process may run on: a narrower CPU affinity (taskset, a
  // container) is not in the machine's core count, and more threads than
  // cores only take turns.
  cpu_set_t cores;
  if (sched_getaffinity(0, sizeof(cores), &cores) == 0) return std::max(1, CPU_COUNT(&cores));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void RenderGenotype(TGenotype& genotype, TPixelBuffer& bitmap, int step, const TNoise& noise,
                    const TRenderOptions& options) {
  RenderGenotypeWithNoiseDrift(genotype, bitmap, step, noise, options, TNoiseDrift{});
}

void RenderGenotypeWithNoiseDrift(TGenotype& genotype, TPixelBuffer& bitmap, int step,
                                  const TNoise& noise, const TRenderOptions& options,
                                  const TNoiseDrift& drift, TNoiseSampleStore* store) {
  const TRenderFrame frame = BeginRender(genotype, bitmap, step, options, drift);
  const std::optional<TCompiledNetwork> network = CompileNetwork(genotype, frame);
  if (!network) {
    RenderReference(genotype, bitmap, step, noise, options, drift);
    return;
  }
  if (frame.BlockColumns <= 0 || frame.BlockRows <= 0) return;

  TNoiseSource noiseSource;
  std::shared_ptr<const TNoiseField> cachedField;
  std::shared_ptr<TNoiseField> newField;
  const std::size_t blockCount =
      static_cast<std::size_t>(frame.BlockColumns) * static_cast<std::size_t>(frame.BlockRows);
  const bool cacheable = blockCount <= MaxCachedBlocks;
  if (options.PerlinNoise && (cacheable || store != nullptr)) {
    const TNoiseFieldKey key = NoiseFieldKey(frame, noise);
    noiseSource.BlockCount = blockCount;
    if (store != nullptr && store->Field) {
      auto kept = std::static_pointer_cast<const TNoiseField>(store->Field);
      if (kept->Key == key) cachedField = std::move(kept);
    }
    if (!cachedField && cacheable) cachedField = NoiseFieldCache().Find(key);
    if (cachedField) {
      if (store != nullptr) store->Field = cachedField;
      noiseSource.Cached = cachedField->Samples.get();
    } else {
      newField = std::make_shared<TNoiseField>();
      newField->Key = key;
      newField->BlockCount = blockCount;
      // Not zeroed first: every band writes its own samples, and the pages
      // are touched by the threads that fill them rather than before the
      // bands start.
      newField->Samples.reset(new float[4 * blockCount]);
      noiseSource.Stored = newField->Samples.get();
    }
  }

  TBlockTarget target;
  target.Bitmap = &bitmap;
  const int threadCount = RenderThreadCount();
  const std::vector<std::size_t> starts = TaskStarts(0, blockCount, threadCount);
  const int taskCount = static_cast<int>(starts.size()) - 1;
  std::vector<std::unique_ptr<TBandRenderer>> renderers(
      static_cast<std::size_t>(std::min(threadCount, taskCount)));
  RunParallel(threadCount, taskCount, [&](int worker, int task) {
    auto& renderer = renderers[static_cast<std::size_t>(worker)];
    if (!renderer)
      renderer = std::make_unique<TBandRenderer>(*network, frame, noise, noiseSource, target);
    renderer->DrawBlocks(starts[static_cast<std::size_t>(task)],
                         starts[static_cast<std::size_t>(task) + 1]);
  });
  // Only a render that drew every block has filled every sample.
  if (newField && store != nullptr) store->Field = newField;
  if (newField && cacheable) NoiseFieldCache().Publish(std::move(newField));

  // The genotype ends as the reference path leaves it: with the activation
  // of the last evaluation, made by its own calls.
  EvaluateLastBlock(genotype, frame, noise);
}

struct TBlockRowRenderer::TState {
  TGenotype& Genotype;
  const TNoise& Noise;
  TRenderFrame Frame;
  std::optional<TCompiledNetwork> Network;
  TNoiseSource NoNoiseCache;
  TBlockTarget Target;
  std::vector<std::unique_ptr<TBandRenderer>> Renderers;

  TState(TGenotype& genotype, const TNoise& noise, const TRenderFrame& frame)
      : Genotype(genotype), Noise(noise), Frame(frame), Network(CompileNetwork(genotype, frame)) {}

  // A network the fast path cannot compile goes through the genotype's own
  // calls, as RenderGenotype does.
  void DrawThroughGenotype(int first, int last, std::uint32_t* colors) {
    const int fedCount = FedInputCount(Frame.Options);
    TFedInputs inputs{};
    std::uint8_t channels[3] = {0, 0, 0};
    for (int by = first; by < last; ++by) {
      for (int bx = 0; bx < Frame.BlockColumns; ++bx) {
        ComputeBlockInputs(Frame, Noise, bx, by, inputs);
        for (int pass = 0; pass < ColorPassCount(Frame.Options); ++pass)
          channels[pass] = ChannelByte(
              EvaluateThroughGenotype(Genotype, inputs, fedCount, Frame.Options.UseColor, pass));
        *colors++ = BlockColor(channels, Frame.Options.UseColor);
      }
    }
  }
};

TBlockRowRenderer::TBlockRowRenderer(TGenotype& genotype, int width, int height, int step,
                                     const TNoise& noise, const TRenderOptions& options) {
  const TRenderFrame frame = BeginRender(genotype, width, height, step, options);
  FState = std::make_unique<TState>(genotype, noise, frame);
}

TBlockRowRenderer::~TBlockRowRenderer() = default;

int TBlockRowRenderer::BlockColumns() const {
  return FState->Frame.BlockColumns;
}

int TBlockRowRenderer::BlockRows() const {
  return FState->Frame.BlockRows;
}

void TBlockRowRenderer::Draw(int first, int last, std::uint32_t* colors) {
  TState& state = *FState;
  if (first < 0 || last > state.Frame.BlockRows || first > last)
    throw EListError(Format("Block rows %d to %d are outside the picture's %d rows", first, last,
                            state.Frame.BlockRows));
  if (first == last || state.Frame.BlockColumns <= 0) return;
  if (!state.Network) {
    state.DrawThroughGenotype(first, last, colors);
    return;
  }
  state.Target.Colors = colors;
  state.Target.FirstRow = first;
  const int threadCount = RenderThreadCount();
  const std::size_t columns = static_cast<std::size_t>(state.Frame.BlockColumns);
  const std::vector<std::size_t> starts =
      TaskStarts(static_cast<std::size_t>(first) * columns,
                 static_cast<std::size_t>(last) * columns, threadCount);
  if (state.Renderers.size() < static_cast<std::size_t>(threadCount))
    state.Renderers.resize(static_cast<std::size_t>(threadCount));
  RunParallel(threadCount, static_cast<int>(starts.size()) - 1, [&](int worker, int task) {
    auto& renderer = state.Renderers[static_cast<std::size_t>(worker)];
    if (!renderer)
      renderer = std::make_unique<TBandRenderer>(*state.Network, state.Frame, state.Noise,
                                                 state.NoNoiseCache, state.Target);
    renderer->DrawBlocks(starts[static_cast<std::size_t>(task)],
                         starts[static_cast<std::size_t>(task) + 1]);
  });
}
