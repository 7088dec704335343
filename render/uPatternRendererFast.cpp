// RenderGenotype: the flat network evaluated in batches of blocks on all
// render threads, each task a run of consecutive blocks, row after row.
// Runs keep each thread's pixels contiguous in memory; groups of columns
// made threads write the same cache lines on every row.
//
// The distances and noise samples depend only on the frame and the noise,
// never on the network, and the grid draws twelve images of one geometry in
// a row: a render keeps them in a small cache, and later renders of the
// same inputs copy them instead of computing them again.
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

// Everything the distances and noise samples of a render depend on; floats
// by their bits, so that only renders with exactly the same values match.
struct TInputFieldKey {
  bool Distances = false;
  bool Noise = false;
  std::uint64_t NoiseSerial = 0;
  int Step = 0;
  int BlockColumns = 0;
  int BlockRows = 0;
  std::array<std::uint32_t, 6> FrameBits{};
  std::array<std::uint64_t, 4> OffsetBits{};
  std::array<std::uint64_t, 4> OffsetYBits{};
  std::array<std::uint32_t, 4> ZBits{};
  std::uint32_t NoiseModifierBits = 0;
  bool operator==(const TInputFieldKey&) const = default;
};

TInputFieldKey InputFieldKey(const TRenderFrame& frame, const TNoise& noise) {
  TInputFieldKey key;
  key.Distances = frame.Options.Coords;
  key.Noise = frame.Options.PerlinNoise;
  key.Step = frame.Step;
  key.BlockColumns = frame.BlockColumns;
  key.BlockRows = frame.BlockRows;
  key.FrameBits = {std::bit_cast<std::uint32_t>(frame.ScaleX),
                   std::bit_cast<std::uint32_t>(frame.ScaleY),
                   std::bit_cast<std::uint32_t>(frame.Aspect),
                   std::bit_cast<std::uint32_t>(frame.HalfBlockX),
                   std::bit_cast<std::uint32_t>(frame.HalfBlockY),
                   std::bit_cast<std::uint32_t>(frame.InverseSqrt2)};
  if (!key.Noise) return key;
  key.NoiseSerial = noise.Serial();
  key.NoiseModifierBits = std::bit_cast<std::uint32_t>(frame.NoiseModifier);
  for (std::size_t i = 0; i < 4; ++i) {
    key.OffsetBits[i] = std::bit_cast<std::uint64_t>(frame.NoiseOffsets[i]);
    key.OffsetYBits[i] = std::bit_cast<std::uint64_t>(frame.NoiseOffsetsY[i]);
    key.ZBits[i] = std::bit_cast<std::uint32_t>(frame.NoiseZ[i]);
  }
  return key;
}

// The fed values of every block that depend on nothing but the frame and
// the noise, plane by plane: the four noise samples when the noise is fed
// (planes 0 .. 3), then the distances when the coordinates are; value p of
// block b (row-major) at p * BlockCount + b.
struct TInputField {
  TInputFieldKey Key;
  std::size_t BlockCount = 0;
  std::unique_ptr<float[]> Values;

  int PlaneCount() const { return (Key.Noise ? 4 : 0) + (Key.Distances ? 1 : 0); }
};

// Larger renders (a zoom at step 1) are rare and would hold megabytes.
constexpr std::size_t MaxCachedBlocks = 65536;
// The grid's coarse and full passes and the zoom window's coarse pass.
constexpr std::size_t MaxCachedFields = 4;

// Fields are immutable once published; a render holds its own reference, so
// a field dropped meanwhile stays valid until that render ends.
class TInputFieldCache {
 public:
  std::shared_ptr<const TInputField> Find(const TInputFieldKey& key) {
    std::lock_guard lock(FMutex);
    const auto found = std::find_if(FFields.begin(), FFields.end(),
                                    [&](const auto& field) { return field->Key == key; });
    if (found == FFields.end()) return nullptr;
    std::rotate(FFields.begin(), found, found + 1);
    return FFields.front();
  }

  void Publish(std::shared_ptr<const TInputField> field) {
    std::lock_guard lock(FMutex);
    std::erase_if(FFields, [&](const auto& cached) { return cached->Key == field->Key; });
    FFields.insert(FFields.begin(), std::move(field));
    if (FFields.size() > MaxCachedFields) FFields.pop_back();
  }

 private:
  std::mutex FMutex;
  // The most recently used first.
  std::vector<std::shared_ptr<const TInputField>> FFields;
};

TInputFieldCache& InputFieldCache() {
  static TInputFieldCache cache;
  return cache;
}

// Where a render's noise samples and distances come from and go to: a
// cached field to copy from, or a new one that each band fills for its own
// blocks.
struct TInputSource {
  const float* Cached = nullptr;
  float* Stored = nullptr;
  std::size_t BlockCount = 0;
  // The plane of the distances; the noise samples are planes 0 .. 3.
  int DistancePlane = 0;

  const float* CachedPlane(int plane, std::size_t block) const {
    return Cached + static_cast<std::size_t>(plane) * BlockCount + block;
  }
  float* StoredPlane(int plane, std::size_t block) const {
    return Stored + static_cast<std::size_t>(plane) * BlockCount + block;
  }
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

// Draws runs of consecutive blocks, a batch of lanes at a time, into the
// picture or into a band's colours.
class TBandRenderer {
 public:
  // For the blocks of one render; the buffers of the render before are
  // kept, so that a thread's renders allocate nothing once they have grown.
  // Everything given must outlive the render.
  void Prepare(const TCompiledNetwork& network, const TRenderFrame& frame, const TNoise& noise,
               const TInputSource& inputs, const TBlockTarget& target) {
    FFrame = &frame;
    FNoise = &noise;
    FNoiseTables = noise.Tables();
    FInputs = &inputs;
    FTarget = &target;
    FBatch.Prepare(network);
    FKernels = &ActiveKernels();
    FRelaxation = network.Relaxation;
    FTolerance = network.OutputTolerance;
    FNoiseRow = -1;
    FNoiseColumnsReady = false;
    // Padded on both sides with the edge columns' x, for the kernels'
    // chunks that reach past a row's ends.
    const std::size_t columns = static_cast<std::size_t>(frame.BlockColumns);
    FColumnXStorage.resize(columns + 2 * ColumnPadding);
    FColumnX = FColumnXStorage.data() + ColumnPadding;
    for (int bx = -static_cast<int>(ColumnPadding);
         bx < frame.BlockColumns + static_cast<int>(ColumnPadding); ++bx)
      FColumnX[bx] = BlockX(frame, std::clamp(bx, 0, frame.BlockColumns - 1));
    double** coordinates[3] = {&FX, &FY, &FDistance};
    for (int i = 0; i < 3; ++i) {
      double* row = frame.Options.Coords ? FBatch.FedRow(1 + i) : nullptr;
      *coordinates[i] = row != nullptr ? row : FOwnCoordinates[i];
    }
  }

  // Blocks First .. Last - 1, counted row after row.
  void DrawBlocks(std::size_t first, std::size_t last) {
    const std::size_t columns = static_cast<std::size_t>(FFrame->BlockColumns);
    int bx = static_cast<int>(first % columns);
    int by = static_cast<int>(first / columns);
    for (std::size_t start = first; start < last; start += BatchLanes) {
      const int lanes = static_cast<int>(std::min<std::size_t>(BatchLanes, last - start));
      FRunCount = 0;
      for (int lane = 0; lane < lanes;) {
        // A run of lanes along block row By.
        const int count = std::min(lanes - lane, FFrame->BlockColumns - bx);
        FRuns[FRunCount++] = {lane, count, by, bx};
        const double y = BlockY(*FFrame, by);
        for (int i = 0; i < count; ++i, ++lane, ++bx) {
          FX[lane] = FColumnX[static_cast<std::size_t>(bx)];
          FY[lane] = y;
        }
        if (bx == FFrame->BlockColumns) {
          bx = 0;
          ++by;
        }
      }
      DrawBatch(start, lanes);
    }
  }

 private:
  const TRenderFrame* FFrame = nullptr;
  const TNoise* FNoise = nullptr;
  TNoiseTables FNoiseTables{};
  const TInputSource* FInputs = nullptr;
  const TBlockTarget* FTarget = nullptr;
  TNetworkBatch FBatch;
  const TRenderKernels* FKernels = nullptr;
  bool FRelaxation = false;
  double FTolerance = KernelOutputTolerance;
  static constexpr std::size_t ColumnPadding = BatchLanes;
  // The x of every block column, padded.
  std::vector<double> FColumnXStorage;
  double* FColumnX = nullptr;
  // Each noise sample's X side at every column (padded), made by the first
  // batch of a render that computes noise; false where a column's X is too
  // large for the kernels, which then leave that sample to Noise3D.
  struct TColumnSplits {
    std::vector<std::int32_t> Cell;
    std::vector<float> Fraction0;
    std::vector<float> Fraction1;
    std::vector<float> Weight;
    std::vector<std::int32_t> SameCell;
    TNoiseColumns View{};
    bool Quick = false;
  };
  TColumnSplits FNoiseColumns[4];
  bool FNoiseColumnsReady = false;
  // The coordinates, in the batch's input rows when the network is fed
  // them, else in rows of their own.
  double FOwnCoordinates[3][BatchLanes] = {};
  double* FX = nullptr;
  double* FY = nullptr;
  double* FDistance = nullptr;
  int FBytes[3][BatchLanes] = {};
  std::uint32_t FColors[BatchLanes] = {};
  float FSamples[4][BatchLanes] = {};
  // The block rows of the batch's lanes: First .. First + Count - 1 on row
  // Row, from column Column on.
  struct TRun {
    int First;
    int Count;
    int Row;
    int Column;
  };
  TRun FRuns[BatchLanes] = {};
  int FRunCount = 0;
  // The noise's constants along the block row last sampled, for each sample;
  // false where the row's Y or Z is too large for the quick split.
  int FNoiseRow = -1;
  TNoiseRow FRowConstants[4] = {};
  bool FQuickRow[4] = {};

  void DrawBatch(std::size_t firstBlock, int lanes) {
    SetBlockInputs(firstBlock, lanes);
    const int colors = ColorPassCount(FFrame->Options);
    if (FRelaxation) {
      for (int color = 0; color < colors; ++color)
        for (int lane = 0; lane < lanes; ++lane)
          FBytes[color][lane] = ChannelByte(FBatch.EvaluateLaneExactly(lane, color));
    } else {
      FBatch.Evaluate();
      for (int color = 0; color < colors; ++color) {
        int* bytes = FBytes[color];
        // Rare: a lane too close to a change of byte.
        if (FKernels->CertainChannelBytesWithin(FBatch.Output(color), FTolerance, bytes) == 0)
          continue;
        for (int lane = 0; lane < lanes; ++lane) {
          if (bytes[lane] >= 0) continue;
          bytes[lane] = CertainChannelByte(FBatch.Output(color)[lane], FTolerance);
          if (bytes[lane] < 0) bytes[lane] = ChannelByte(FBatch.EvaluateLaneExactly(lane, color));
        }
      }
    }
    const int* red = FBytes[0];
    const int* green = FBytes[colors > 1 ? 1 : 0];
    const int* blue = FBytes[colors > 1 ? 2 : 0];
    for (int lane = 0; lane < BatchLanes; ++lane)
      FColors[lane] =
          Color32(static_cast<std::uint8_t>(red[lane]), static_cast<std::uint8_t>(green[lane]),
                  static_cast<std::uint8_t>(blue[lane]));
    for (int r = 0; r < FRunCount; ++r) WriteRun(FRuns[r]);
  }

  // A run's block colours are consecutive in the target; at step 1 so are
  // its pixels.
  void WriteRun(const TRun& run) {
    const std::uint32_t* colors = FColors + run.First;
    const int bx = run.Column;
    if (FTarget->Colors != nullptr) {
      std::copy_n(colors, run.Count,
                  FTarget->Colors +
                      static_cast<std::size_t>(run.Row - FTarget->FirstRow) *
                          static_cast<std::size_t>(FFrame->BlockColumns) +
                      static_cast<std::size_t>(bx));
      return;
    }
    TPixelBuffer& bitmap = *FTarget->Bitmap;
    if (FFrame->Step == 1) {
      std::copy_n(colors, run.Count,
                  bitmap.Bits() + static_cast<std::size_t>(run.Row) * bitmap.Width() + bx);
      return;
    }
    for (int i = 0; i < run.Count; ++i) FillBlock(bitmap, FFrame->Step, bx + i, run.Row, colors[i]);
  }

  // The fed rows: coordinates and noise (the bias row never changes). Lanes
  // past the last block keep the values of an earlier batch; they are
  // evaluated and never drawn.
  void SetBlockInputs(std::size_t firstBlock, int lanes) {
    const TRenderOptions& options = FFrame->Options;
    if (options.Coords) {
      if (FInputs->Cached != nullptr) {
        std::copy_n(FInputs->CachedPlane(FInputs->DistancePlane, firstBlock), lanes, FDistance);
      } else {
        FKernels->BlockDistances(FX, FY, FFrame->InverseSqrt2, FDistance);
        if (FInputs->Stored != nullptr)
          std::copy_n(FDistance, lanes, FInputs->StoredPlane(FInputs->DistancePlane, firstBlock));
      }
    }
    if (!options.PerlinNoise) return;
    if (FInputs->Cached == nullptr) ComputeNoiseSamples();
    int fed = options.Coords ? 4 : 1;
    for (int sample = 0; sample < 4; ++sample) {
      double* row = FBatch.FedRow(fed++);
      if (FInputs->Cached != nullptr) {
        if (row != nullptr) std::copy_n(FInputs->CachedPlane(sample, firstBlock), lanes, row);
        continue;
      }
      const float* samples = FSamples[sample];
      if (row != nullptr) std::copy_n(samples, BatchLanes, row);
      if (FInputs->Stored != nullptr)
        std::copy_n(samples, lanes, FInputs->StoredPlane(sample, firstBlock));
    }
  }

  // The four samples of the lanes into FSamples, run by run: along a block
  // row only X changes.
  void ComputeNoiseSamples() {
    if (!FNoiseColumnsReady) SplitNoiseColumns();
    for (int r = 0; r < FRunCount; ++r) {
      const TRun& run = FRuns[r];
      if (run.Row != FNoiseRow) SetNoiseRow(run.Row);
      for (std::size_t s = 0; s < 4; ++s) {
        float* samples = FSamples[s];
        if (FQuickRow[s] && FNoiseColumns[s].Quick) {
          FKernels->NoiseAlongColumns(FNoiseTables, FRowConstants[s], FNoiseColumns[s].View,
                                      run.Column, run.Count, samples + run.First);
          continue;
        }
        for (int l = run.First; l < run.First + run.Count; ++l)
          samples[l] = FNoise->Noise3D(NoiseCoordinate(*FFrame, static_cast<int>(s), FX[l]),
                                       NoiseCoordinateY(*FFrame, static_cast<int>(s), FY[l]),
                                       FFrame->NoiseZ[s]);
      }
    }
  }

  void SplitNoiseColumns() {
    const int columns = FFrame->BlockColumns;
    const std::size_t padded = static_cast<std::size_t>(columns) + 2 * ColumnPadding;
    for (std::size_t s = 0; s < 4; ++s) {
      TColumnSplits& splits = FNoiseColumns[s];
      splits.Cell.resize(padded);
      splits.Fraction0.resize(padded);
      splits.Fraction1.resize(padded);
      splits.Weight.resize(padded);
      splits.SameCell.resize(padded);
      FKernels->SplitNoiseColumns(FColumnX - ColumnPadding, static_cast<int>(padded),
                                  NoiseScales[s], FFrame->NoiseOffsets[s], splits.Cell.data(),
                                  splits.Fraction0.data(), splits.Fraction1.data(),
                                  splits.Weight.data(), splits.SameCell.data());
      splits.Quick = std::all_of(splits.Cell.begin(), splits.Cell.end(),
                                 [](std::int32_t cell) { return cell >= 0; });
      splits.View = {splits.Cell.data() + ColumnPadding, splits.Fraction0.data() + ColumnPadding,
                     splits.Fraction1.data() + ColumnPadding, splits.Weight.data() + ColumnPadding,
                     splits.SameCell.data() + ColumnPadding};
    }
    FNoiseColumnsReady = true;
  }

  void SetNoiseRow(int by) {
    FNoiseRow = by;
    const double y = BlockY(*FFrame, by);
    for (std::size_t s = 0; s < 4; ++s)
      FQuickRow[s] = NoiseRowConstants(NoiseCoordinateY(*FFrame, static_cast<int>(s), y),
                                       FFrame->NoiseZ[s], FRowConstants[s]);
  }
};

// The band renderer of the thread that runs a render's tasks: prepared anew
// for every render, it keeps its buffers from one to the next.
TBandRenderer& ThisThreadsRenderer() {
  thread_local TBandRenderer renderer;
  return renderer;
}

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

  const std::size_t blockCount =
      static_cast<std::size_t>(frame.BlockColumns) * static_cast<std::size_t>(frame.BlockRows);
  const bool cacheable = blockCount <= MaxCachedBlocks;
  TInputSource inputSource;
  std::shared_ptr<const TInputField> cachedField;
  std::shared_ptr<TInputField> newField;
  if ((options.Coords || options.PerlinNoise) && (cacheable || store != nullptr)) {
    const TInputFieldKey key = InputFieldKey(frame, noise);
    inputSource.BlockCount = blockCount;
    inputSource.DistancePlane = options.PerlinNoise ? 4 : 0;
    if (store != nullptr && store->Field) {
      auto kept = std::static_pointer_cast<const TInputField>(store->Field);
      if (kept->Key == key) cachedField = std::move(kept);
    }
    if (!cachedField && cacheable) cachedField = InputFieldCache().Find(key);
    if (cachedField) {
      if (store != nullptr) store->Field = cachedField;
      inputSource.Cached = cachedField->Values.get();
    } else {
      newField = std::make_shared<TInputField>();
      newField->Key = key;
      newField->BlockCount = blockCount;
      // Not zeroed first: every band writes its own values, and the pages
      // are touched by the threads that fill them rather than before the
      // bands start.
      newField->Values.reset(
          new float[static_cast<std::size_t>(newField->PlaneCount()) * blockCount]);
      inputSource.Stored = newField->Values.get();
    }
  }

  TBlockTarget target;
  target.Bitmap = &bitmap;
  const int threadCount = RenderThreadCount();
  const std::vector<std::size_t> starts = TaskStarts(0, blockCount, threadCount);
  const int taskCount = static_cast<int>(starts.size()) - 1;
  std::vector<TBandRenderer*> renderers(static_cast<std::size_t>(std::min(threadCount, taskCount)));
  RunParallel(threadCount, taskCount, [&](int worker, int task) {
    TBandRenderer*& renderer = renderers[static_cast<std::size_t>(worker)];
    if (renderer == nullptr) {
      renderer = &ThisThreadsRenderer();
      renderer->Prepare(*network, frame, noise, inputSource, target);
    }
    renderer->DrawBlocks(starts[static_cast<std::size_t>(task)],
                         starts[static_cast<std::size_t>(task) + 1]);
  });
  // Only a render that drew every block has filled every sample.
  if (newField && store != nullptr) store->Field = newField;
  if (newField && cacheable) InputFieldCache().Publish(std::move(newField));

  // The genotype ends as the reference path leaves it: with the activation
  // of the last evaluation, made by its own calls.
  EvaluateLastBlock(genotype, frame, noise);
}

struct TBlockRowRenderer::TState {
  TGenotype& Genotype;
  const TNoise& Noise;
  TRenderFrame Frame;
  std::optional<TCompiledNetwork> Network;
  TInputSource NoInputCache;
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
    if (!renderer) {
      renderer = std::make_unique<TBandRenderer>();
      renderer->Prepare(*state.Network, state.Frame, state.Noise, state.NoInputCache, state.Target);
    }
    renderer->DrawBlocks(starts[static_cast<std::size_t>(task)],
                         starts[static_cast<std::size_t>(task) + 1]);
  });
}
