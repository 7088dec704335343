// The renderer's vector kernels: a pass of the flat network over a batch of
// blocks, the channel bytes of a batch, the noise along a block row, the
// noise batch, and the PNG filter of the image export. RenderKernels.cpp holds them once, written
// for a vector of W doubles, and the build compiles that file once per instruction set (W = 2
// plain, 4 for AVX2, 8 for AVX-512). Every operation is the same IEEE
// operation on every lane in the same order, without contraction, so all
// variants give the same bits; a render uses the best one this processor
// runs, and tests force each. Internal to the renderer and the noise.
//
// Only plain data and declarations here: the kernel file is compiled for
// instruction sets the processor may lack, so it must not share inline code
// with the rest of the program.
#pragma once

#include <cstdint>

namespace render_detail {

// Blocks evaluated together; every row of a batch holds one value per lane.
inline constexpr int BatchLanes = 32;

// The transfer functions the kernel computes. Sigmoid and Gaussian within
// KernelOutputTolerance of the engine's extended-precision results; every
// other one with the engine's own double operations (the sines through the
// same library calls), so given the same inputs it gives the same bits.
enum class TTransfer : std::uint8_t {
  Sigmoid,
  Gaussian,
  Sine,
  Cosine,
  Linear,
  Absolute,
  Step,
  Triangle,
  // The product of the links' values, each step set to 0 once its magnitude
  // passes ProductLimit, clamped to [-1, 1]. Only for links without a delay.
  Product,
};

// The engine's constants of the building blocks (checked against them where
// both are seen).
inline constexpr double StepHalfWidth = 0.1;
inline constexpr double ProductLimit = 1e9;

// How far a fast output may be from the extended-precision one. Over 25
// million evaluations of random networks (weights up to +-8, up to 15 hidden
// nodes) the largest difference was 2e-11, most are below 1e-15; a lane
// this close to a change of byte is evaluated again exactly.
inline constexpr double KernelOutputTolerance = 1e-10;

// A link as the kernel reads it. Rows are BatchLanes doubles each.
struct TKernelLink {
  // The row of the tail's value; with TailColorStride 1 the tail has one row
  // per colour, colour c at TailRow + c.
  std::int32_t TailRow;
  std::int32_t TailColorStride;
  std::int32_t Delay;
  // The Delay + 1 rows of the delay line of colour 0; colour c's follow at
  // DelayRow + c * (Delay + 1). The ring's head, in TKernelRows::DelayHeads
  // at the link's index, is shared by all lanes and colours.
  std::int32_t DelayRow;
  double Weight;
};

// A computed node in evaluation order; its links are consecutive.
struct TKernelNode {
  // Its value's row, or Copies rows, one per colour, when it depends on the
  // colour selectors.
  std::int32_t Row;
  std::int32_t Copies;
  std::int32_t FirstLink;
  std::int32_t LinkCount;
  // From this pass (counted from 0) on its value cannot change: skipped.
  std::int32_t SettledPass;
  // -1 for a node computed for every block. Otherwise the node does not
  // depend on the block at all, and its value after pass p in colour c is
  // TKernelPlan::Fixed[FixedValues + p * Copies + c], the same in every lane.
  std::int32_t FixedValues;
  TTransfer Transfer;
};

struct TKernelPlan {
  const TKernelNode* Nodes;
  std::int32_t NodeCount;
  const TKernelLink* Links;
  const double* Fixed;
};

// One batch's rows, 64-byte aligned.
struct TKernelRows {
  double* Values;
  double* DelayLines;
  std::int32_t* DelayHeads;
};

// The gradient table of a noise field, indexed by the sum its last
// permutation step looks up (see TNoise::TGradients).
struct TNoiseTables {
  const float* GX;
  const float* GY;
  const float* GZ;
  // The permutation twice over (512 entries), so that a cell plus an entry
  // needs no wrapping.
  const std::int32_t* Permutation;
};

// One noise sample's constants along one block row: the splits of its Y and
// Z coordinates and the two permutation steps that do not depend on X. The
// corner (X cell + i, Y cell + j, Z cell + k) of a block is the gradient at
// X cell + i + Bases[2k + j].
//
// Along a row X changes slowly and most runs of lanes lie in one cell: the
// kernel keeps the last such cell's corners, gradient by gradient with the
// Y and Z products (exact in double), for the next run.
struct TNoiseRow {
  float FractionY0;
  float FractionY1;
  float WeightY;
  float FractionZ0;
  float FractionZ1;
  float WeightZ;
  std::int32_t Bases[4];
  // -1 until the kernel keeps a cell's corners; corner 4k + 2j + i.
  std::int32_t KeptCell;
  double KeptGX[8];
  double KeptGYFY[8];
  double KeptGZFZ[8];
  // Whether every Z product of face k is a zero that adds nothing.
  bool KeptFaceWithoutZ[2];
};

// A noise sample's X side at every block column of a render, as
// SplitNoiseColumns leaves it; along a block row only this changes.
struct TNoiseColumns {
  const std::int32_t* Cell;
  const float* Fraction0;
  const float* Fraction1;
  const float* Weight;
  // How many columns from each one on share its cell (at least 1): the
  // kernel keeps a shared cell's corners for the whole stretch.
  const std::int32_t* SameCell;
};

// Below this the floor of a float coordinate fits an int and the quick
// split applies.
inline constexpr float MaxQuickNoiseCoordinate = 1073741824.0f;

struct TRenderKernels {
  const char* Name;
  // One pass of the network over all lanes and colours (Iterate's pass).
  void (*RunPass)(const TKernelPlan& plan, const TKernelRows& rows, int pass);
  // Sets rows Rows[0 .. Count - 1] of Values to 0.
  void (*ClearRows)(double* values, const std::int32_t* rows, int count);
  // The channel byte of each lane's output when every value within the fast
  // path's error of it gives the same one (the magnitude of an output in
  // [-1, 1]); -1 where not. Returns the number of such lanes.
  int (*CertainChannelBytes)(const double* outputs, std::int32_t* bytes);
  // The same for an error of at most Tolerance (at least
  // KernelOutputTolerance): that of a network whose building blocks make
  // the fast path's error grow more than Sigmoid and Gaussian alone.
  int (*CertainChannelBytesWithin)(const double* outputs, double tolerance, std::int32_t* bytes);
  // The quick splits of X = scale x + offset at Count (at least
  // BatchLanes) values of x: the cell, or -1 where X is not below
  // MaxQuickNoiseCoordinate in magnitude, the two fractions, the weight and
  // how many columns from each one on share its cell.
  void (*SplitNoiseColumns)(const double* x, int count, double scale, double offset,
                            std::int32_t* cells, float* fractions0, float* fractions1,
                            float* weights, std::int32_t* sameCell);
  // Noise3D(X, Y, Z) at columns FirstColumn .. FirstColumn + Count - 1 into
  // Results[0 .. Count - 1], Y and Z being those of Row, for columns whose
  // cells are all quick. Reads up to BatchLanes - 1 columns on either side.
  void (*NoiseAlongColumns)(const TNoiseTables& tables, TNoiseRow& row,
                            const TNoiseColumns& columns, int firstColumn, int count,
                            float* results);
  // Noise3D at BatchLanes points whose coordinates are all below
  // MaxQuickNoiseCoordinate in magnitude.
  void (*NoiseBatch)(const TNoiseTables& tables, const float* x, const float* y, const float* z,
                     float* results);
  // The blocks' distances from the centre, as BlockDistance computes them:
  // sqrt(x^2 + y^2) / InverseSqrt2, rounded to float, for all lanes.
  void (*BlockDistances)(const double* x, const double* y, double inverseSqrt2, double* d);
  // PNG's Paeth filter of a row of Size bytes of 3-byte pixels, Previous
  // being the row above (all 0 above the first).
  void (*PaethFilter)(const std::uint8_t* row, const std::uint8_t* previous, int size,
                      std::uint8_t* out);
};

enum TKernelVariant {
  kvPlain,
  kvAvx2,
  kvAvx512,
  // The AVX-512 variant's code at its width, lowered to AVX2 instructions:
  // what the AVX-512 variant computes, on a processor without it. Only
  // through ForceKernelVariant.
  kvAvx512OnAvx2,
};

inline constexpr TKernelVariant AllKernelVariants[] = {kvPlain, kvAvx2, kvAvx512, kvAvx512OnAvx2};

// The kernels renders use: the best variant this processor runs, unless one
// was forced.
const TRenderKernels& ActiveKernels();
TKernelVariant ActiveKernelVariant();
const char* KernelVariantName(TKernelVariant variant);
// Null when this build and processor can run the variant; otherwise why not,
// in words for a test report.
const char* WhyKernelVariantCannotRun(TKernelVariant variant);
// Makes every later render use the variant; false, with nothing changed,
// when it cannot run here. Not while a render runs.
bool ForceKernelVariant(TKernelVariant variant);
void UseBestKernelVariant();

}  // namespace render_detail
