// The vector kernels, written once for vectors of VISARO_KERNEL_WIDTH
// doubles (GCC's vector extensions) and compiled once per instruction set,
// the table named VISARO_KERNEL_TABLE. A vector of W lanes computes exactly
// what W scalar lanes compute: +, -, *, / and the square root are IEEE
// operations on each lane, conversions round or truncate as their scalar
// forms do, and the build turns contraction off, so no variant rounds
// differently from another or from the scalar code.
//
// Everything but the table has internal linkage, and nothing from the
// standard library's inline code is used: this file's copies are built for
// instruction sets the processor may lack, and must never stand in for
// another file's.
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
// Only for the conversions below; its functions are never emitted out of
// line.
#include <immintrin.h>
#endif

#include "uRenderKernels.h"

#ifndef VISARO_KERNEL_WIDTH
#error "VISARO_KERNEL_WIDTH and VISARO_KERNEL_TABLE come from the build"
#endif

namespace render_detail {

extern const TRenderKernels VISARO_KERNEL_TABLE;

namespace {

constexpr int W = VISARO_KERNEL_WIDTH;
#define W_IS(width) (VISARO_KERNEL_WIDTH == (width))
constexpr int Chunks = BatchLanes / W;
static_assert(BatchLanes % W == 0);

typedef double TDoubles __attribute__((vector_size(W * sizeof(double))));
typedef std::uint64_t TBits __attribute__((vector_size(W * sizeof(std::uint64_t))));
typedef float TFloats __attribute__((vector_size(W * sizeof(float))));
typedef std::int32_t TInts __attribute__((vector_size(W * sizeof(std::int32_t))));

#define VISARO_INLINE [[gnu::always_inline]] inline

VISARO_INLINE TDoubles Load(const double* p) {
  TDoubles v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

VISARO_INLINE void Store(double* p, TDoubles v) {
  __builtin_memcpy(p, &v, sizeof v);
}

VISARO_INLINE TDoubles Broadcast(double value) {
  return TDoubles{} + value;
}

VISARO_INLINE TBits BitsOf(TDoubles v) {
  return __builtin_bit_cast(TBits, v);
}

VISARO_INLINE TDoubles DoublesOf(TBits v) {
  return __builtin_bit_cast(TDoubles, v);
}

constexpr std::uint64_t SignBit = std::uint64_t{1} << 63;

VISARO_INLINE TDoubles Magnitude(TDoubles v) {
  return DoublesOf(BitsOf(v) & ~SignBit);
}

// std::copysign on each lane.
VISARO_INLINE TDoubles WithSignOf(TDoubles magnitude, TDoubles sign) {
  return DoublesOf((BitsOf(magnitude) & ~SignBit) | (BitsOf(sign) & SignBit));
}

// ---- The network ----

constexpr double SigmoidSlope = -4.924273;
constexpr double GaussianScale = 2.5;

// exp(x) for x <= 0 within a few units in the last place, branch-free. Below
// -60 both transfer functions saturate to exactly +-1 in double and in
// extended precision alike, so clamping there changes nothing.
VISARO_INLINE TDoubles ExpOfNegative(TDoubles x) {
  constexpr double Log2e = 1.4426950408889634;
  constexpr double Ln2High = 6.93147180369123816490e-01;  // 32 significant bits
  constexpr double Ln2Low = 1.90821492927058770002e-10;
  constexpr double Shifter = 0x1.8p52;  // adding it rounds to an integer
  x = x < -60.0 ? Broadcast(-60.0) : x;
  const TDoubles shifted = x * Log2e + Shifter;
  const TDoubles k = shifted - Shifter;
  const TDoubles r = (x - k * Ln2High) - k * Ln2Low;
  // exp(r) = 1 + r + r^2 q(r) on |r| <= 0.35, q a near-minimax polynomial
  // (Chebyshev fit) of degree 9 with an error below 2e-17, evaluated in
  // pairs so that the multiplications do not wait on each other.
  const TDoubles r2 = r * r;
  const TDoubles r4 = r2 * r2;
  const TDoubles r8 = r4 * r4;
  const TDoubles q01 = 0x1.0000000000001p-1 + r * 0x1.5555555555556p-3;
  const TDoubles q23 = 0x1.5555555553b72p-5 + r * 0x1.111111111091ap-7;
  const TDoubles q45 = 0x1.6c16c1794bd5cp-10 + r * 0x1.a01a01a83a3a3p-13;
  const TDoubles q67 = 0x1.a019b62aaa671p-16 + r * 0x1.71de0be80e7e8p-19;
  const TDoubles q89 = 0x1.2894eb03786e2p-22 + r * 0x1.af3cd7b3560d9p-26;
  const TDoubles q = (q01 + r2 * q23) + r4 * (q45 + r2 * q67) + r8 * q89;
  const TDoubles p = 1.0 + (r + r2 * q);
  const TBits exponent =
      (BitsOf(shifted) - __builtin_bit_cast(std::uint64_t, Shifter) + std::uint64_t{1023}) << 52;
  return p * DoublesOf(exponent);
}

// 2 / (1 + exp(-k s)) - 1 rewritten as sign(s) (1 - t) / (1 + t) with
// t = exp(-k |s|), so that exp only sees x <= 0.
VISARO_INLINE TDoubles Sigmoid(TDoubles sum) {
  const TDoubles t = ExpOfNegative(SigmoidSlope * Magnitude(sum));
  return WithSignOf((1.0 - t) / (1.0 + t), sum);
}

VISARO_INLINE TDoubles Gaussian(TDoubles sum) {
  const TDoubles scaled = GaussianScale * sum;
  return 2.0 * ExpOfNegative(-(scaled * scaled)) - 1.0;
}

VISARO_INLINE TDoubles Clamped(TDoubles v, double low, double high) {
  v = v < low ? Broadcast(low) : v;
  return v > high ? Broadcast(high) : v;
}

// The engine's formulas in the same double operations, lane by lane where
// they call the library (fmod is exact in any form; sin and cos are the
// library's own).
constexpr double Pi = 3.141592653589793;

VISARO_INLINE TDoubles Sine(TDoubles sum) {
  TDoubles out = sum;
  for (int l = 0; l < W; ++l) out[l] = __builtin_sin(Pi * __builtin_fmod(sum[l], 2.0));
  return out;
}

VISARO_INLINE TDoubles Cosine(TDoubles sum) {
  TDoubles out = sum;
  for (int l = 0; l < W; ++l) out[l] = __builtin_cos(Pi * __builtin_fmod(sum[l], 2.0));
  return out;
}

VISARO_INLINE TDoubles Triangle(TDoubles sum) {
  TDoubles out = sum;
  for (int l = 0; l < W; ++l) {
    double phase = __builtin_fmod(sum[l] + 0.5, 2.0);
    if (phase < 0) phase += 2.0;
    out[l] = 1 - 2 * __builtin_fabs(phase - 1);
  }
  return out;
}

VISARO_INLINE TDoubles Absolute(TDoubles sum) {
  const TDoubles magnitude = Magnitude(sum);
  return magnitude > 1.0 ? Broadcast(1.0) : magnitude;
}

VISARO_INLINE TDoubles Step(TDoubles sum) {
  const TDoubles u = Clamped((sum + StepHalfWidth) / (2 * StepHalfWidth), 0.0, 1.0);
  return 2 * (u * u * (3 - 2 * u)) - 1;
}

VISARO_INLINE double* RowOf(double* rows, int row) {
  return rows + static_cast<std::ptrdiff_t>(row) * BatchLanes;
}

// What one link adds to the node's sum in every lane, the sum held in
// registers. The engine's sum starts at 0, and 0 + v is v for every value
// the transfer functions can tell apart (a -0 only becomes +0), so the first
// link's value is the sum.
template <bool First>
VISARO_INLINE void AddLink(const TKernelLink& link, std::int32_t head, const TKernelRows& rows,
                           int color, TDoubles* sum) {
  const double* tail = RowOf(rows.Values, link.TailRow + color * link.TailColorStride);
  if (link.Delay == 0) {
#pragma GCC unroll 16
    for (int k = 0; k < Chunks; ++k) {
      const TDoubles value = Load(tail + k * W) * link.Weight;
      sum[k] = First ? value : sum[k] + value;
    }
    return;
  }
  double* line = RowOf(rows.DelayLines, link.DelayRow + color * (link.Delay + 1) + head);
#pragma GCC unroll 16
  for (int k = 0; k < Chunks; ++k) {
    const TDoubles oldest = Load(line + k * W);
    Store(line + k * W, Load(tail + k * W) * link.Weight);
    sum[k] = First ? oldest : sum[k] + oldest;
  }
}

// A Product node's product in every lane, as the engine's GetMul forms it:
// each link's value times the product so far, 0 once past ProductLimit. The
// engine stops at a product of 0, which later factors (all finite) keep 0.
VISARO_INLINE void MultiplyLinks(const TKernelNode& node, const TKernelLink* links,
                                 const TKernelRows& rows, int color, TDoubles* product) {
#pragma GCC unroll 16
  for (int k = 0; k < Chunks; ++k) product[k] = Broadcast(1.0);
  for (int i = node.FirstLink; i < node.FirstLink + node.LinkCount; ++i) {
    const TKernelLink& link = links[i];
    const double* tail = RowOf(rows.Values, link.TailRow + color * link.TailColorStride);
#pragma GCC unroll 16
    for (int k = 0; k < Chunks; ++k) {
      const TDoubles p = Load(tail + k * W) * link.Weight * product[k];
      product[k] = Magnitude(p) > ProductLimit ? Broadcast(0.0) : p;
    }
  }
}

template <class TFunction>
VISARO_INLINE void StoreAll(double* out, const TDoubles* values, TFunction function) {
#pragma GCC unroll 16
  for (int k = 0; k < Chunks; ++k) Store(out + k * W, function(values[k]));
}

// The function is chosen once per node and batch, never per lane.
VISARO_INLINE void ComputeNode(const TKernelNode& node, const TKernelLink* links,
                               const TKernelRows& rows, int color) {
  TDoubles sum[Chunks];
  double* out = RowOf(rows.Values, node.Row + color);
  if (node.Transfer == TTransfer::Product) {
    MultiplyLinks(node, links, rows, color, sum);
    StoreAll(out, sum, [](TDoubles p) { return Clamped(p, -1.0, 1.0); });
    return;
  }
  const int first = node.FirstLink;
  const int end = first + node.LinkCount;
  if (first == end) {
#pragma GCC unroll 16
    for (int k = 0; k < Chunks; ++k) sum[k] = Broadcast(0.0);
  } else {
    AddLink<true>(links[first], rows.DelayHeads[first], rows, color, sum);
    for (int i = first + 1; i < end; ++i)
      AddLink<false>(links[i], rows.DelayHeads[i], rows, color, sum);
  }
  switch (node.Transfer) {
    case TTransfer::Sigmoid:
      return StoreAll(out, sum, [](TDoubles s) { return Sigmoid(s); });
    case TTransfer::Gaussian:
      return StoreAll(out, sum, [](TDoubles s) { return Gaussian(s); });
    case TTransfer::Sine:
      return StoreAll(out, sum, [](TDoubles s) { return Sine(s); });
    case TTransfer::Cosine:
      return StoreAll(out, sum, [](TDoubles s) { return Cosine(s); });
    case TTransfer::Linear:
      return StoreAll(out, sum, [](TDoubles s) { return Clamped(s, -1.0, 1.0); });
    case TTransfer::Absolute:
      return StoreAll(out, sum, [](TDoubles s) { return Absolute(s); });
    case TTransfer::Step:
      return StoreAll(out, sum, [](TDoubles s) { return Step(s); });
    case TTransfer::Triangle:
      return StoreAll(out, sum, [](TDoubles s) { return Triangle(s); });
    case TTransfer::Product:  // multiplied above
      return;
  }
}

VISARO_INLINE void FillRow(double* row, double value) {
  const TDoubles v = Broadcast(value);
#pragma GCC unroll 16
  for (int k = 0; k < Chunks; ++k) Store(row + k * W, v);
}

// One pass over the nodes, in place like Iterate: a node sees the new values
// of the nodes before it and the previous pass's values of itself and later
// nodes. The colours of a node are computed one after the other; no colour
// reads another's rows.
void RunPass(const TKernelPlan& plan, const TKernelRows& rows, int pass) {
  for (int n = 0; n < plan.NodeCount; ++n) {
    const TKernelNode& node = plan.Nodes[n];
    if (pass >= node.SettledPass) continue;
    if (node.FixedValues >= 0) {
      const double* fixed = plan.Fixed + node.FixedValues + pass * node.Copies;
      for (int color = 0; color < node.Copies; ++color)
        FillRow(RowOf(rows.Values, node.Row + color), fixed[color]);
      continue;
    }
    for (int color = 0; color < node.Copies; ++color) ComputeNode(node, plan.Links, rows, color);
    for (int i = node.FirstLink; i < node.FirstLink + node.LinkCount; ++i) {
      const std::int32_t delay = plan.Links[i].Delay;
      if (delay > 0) rows.DelayHeads[i] = rows.DelayHeads[i] == delay ? 0 : rows.DelayHeads[i] + 1;
    }
  }
}

void ClearRows(double* values, const std::int32_t* rows, int count) {
  for (int i = 0; i < count; ++i) FillRow(RowOf(values, rows[i]), 0.0);
}

// The formula of BlockDistance (uPatternRendererBlocks.h), which the
// reference path uses.
void BlockDistances(const double* x, const double* y, double inverseSqrt2, double* d) {
  for (int l = 0; l < BatchLanes; ++l)
    d[l] = static_cast<float>(__builtin_sqrt(x[l] * x[l] + y[l] * y[l]) / inverseSqrt2);
}

// ---- The noise ----
//
// The steps of TNoise::Noise3D on W points at once. Values that the scalar
// code keeps as floats are doubles here holding float values, rounded to
// float exactly where the scalar code rounds.

// float and int lanes to double. GCC 12 splits __builtin_convertvector of
// these into halves and shuffles at some widths; the instruction that
// converts the whole vector gives the same values.
VISARO_INLINE TDoubles ToDoubles(TFloats v) {
#if W_IS(8) && defined(__AVX512F__)
  // The masked forms: the plain ones start from an undefined vector, which
  // GCC 12 warns about.
  return __builtin_bit_cast(
      TDoubles, _mm512_mask_cvtps_pd(_mm512_setzero_pd(), 0xFF, __builtin_bit_cast(__m256, v)));
#elif W_IS(4) && defined(__AVX__)
  return __builtin_bit_cast(TDoubles, _mm256_cvtps_pd(__builtin_bit_cast(__m128, v)));
#elif W_IS(2) && defined(__SSE2__)
  __m128 wide = _mm_setzero_ps();
  __builtin_memcpy(&wide, &v, sizeof v);
  return __builtin_bit_cast(TDoubles, _mm_cvtps_pd(wide));
#else
  return __builtin_convertvector(v, TDoubles);
#endif
}

VISARO_INLINE TDoubles ToDoubles(TInts v) {
#if W_IS(8) && defined(__AVX512F__)
  return __builtin_bit_cast(
      TDoubles, _mm512_mask_cvtepi32_pd(_mm512_setzero_pd(), 0xFF, __builtin_bit_cast(__m256i, v)));
#elif W_IS(4) && defined(__AVX__)
  return __builtin_bit_cast(TDoubles, _mm256_cvtepi32_pd(__builtin_bit_cast(__m128i, v)));
#elif W_IS(2) && defined(__SSE2__)
  __m128i wide = _mm_setzero_si128();
  __builtin_memcpy(&wide, &v, sizeof v);
  return __builtin_bit_cast(TDoubles, _mm_cvtepi32_pd(wide));
#else
  return __builtin_convertvector(v, TDoubles);
#endif
}

VISARO_INLINE TDoubles RoundedToFloat(TDoubles v) {
  return ToDoubles(__builtin_convertvector(v, TFloats));
}

struct TAxes {
  TInts Cell;
  TDoubles Fraction0;
  TDoubles Fraction1;
  TDoubles Weight;
};

// The floor by conversion and the fractions and weight, for coordinates
// below MaxQuickNoiseCoordinate.
VISARO_INLINE TAxes QuickAxes(TFloats value) {
  TInts truncated = __builtin_convertvector(value, TInts);
  // A comparison gives -1 where it holds.
  truncated += value < __builtin_convertvector(truncated, TFloats);
  TAxes axes;
  axes.Cell = truncated & 0xFF;
  axes.Fraction0 = RoundedToFloat(ToDoubles(value) - ToDoubles(truncated));
  axes.Fraction1 = RoundedToFloat(axes.Fraction0 - 1.0);
  const TDoubles f = axes.Fraction0;
  axes.Weight = RoundedToFloat(f * f * (3.0 - 2.0 * f));
  return axes;
}

VISARO_INLINE TDoubles Lerp(TDoubles t, TDoubles a, TDoubles b) {
  return RoundedToFloat(a + (b - a) * t);
}

VISARO_INLINE TDoubles Gathered(const float* table, TInts index) {
  TDoubles values;
  for (int l = 0; l < W; ++l) values[l] = table[index[l]];
  return values;
}

VISARO_INLINE TInts GatheredInts(const std::int32_t* table, TInts index) {
  TInts values;
  for (int l = 0; l < W; ++l) values[l] = table[index[l]];
  return values;
}

// The contribution of the corners at Index: GX fx + GY fy + GZ fz, left to
// right, rounded to float.
VISARO_INLINE TDoubles Lattice(const TNoiseTables& tables, TInts index, TDoubles fx, TDoubles fy,
                               TDoubles fz) {
  return RoundedToFloat(Gathered(tables.GX, index) * fx + Gathered(tables.GY, index) * fy +
                        Gathered(tables.GZ, index) * fz);
}

// The same where every lane has the same corner: Row keeps that corner's
// gradient and its Y and Z products, which are exact doubles, so taking
// them once changes no bit.
//
// A Z product that is a zero adds nothing when the Y product is not one:
// (GX fx + GYFY) is then never -0, so adding +0 or -0 leaves it as it is.
// On a lattice plane of Z (a still image's near face) that saves an add at
// every corner.
template <bool WithZ>
VISARO_INLINE TDoubles KeptLattice(const TNoiseRow& row, int corner, TDoubles fx) {
  const TDoubles xy = row.KeptGX[corner] * fx + row.KeptGYFY[corner];
  return RoundedToFloat(WithZ ? xy + row.KeptGZFZ[corner] : xy);
}

VISARO_INLINE void KeepCell(const TNoiseTables& tables, TNoiseRow& row, int cell) {
  const double fz[2] = {row.FractionZ0, row.FractionZ1};
  const double fy[2] = {row.FractionY0, row.FractionY1};
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i) {
        const int corner = 4 * k + 2 * j + i;
        const int index = cell + row.Bases[2 * k + j] + i;
        row.KeptGX[corner] = tables.GX[index];
        row.KeptGYFY[corner] = static_cast<double>(tables.GY[index]) * fy[j];
        row.KeptGZFZ[corner] = static_cast<double>(tables.GZ[index]) * fz[k];
      }
  for (int k = 0; k < 2; ++k) {
    bool withoutZ = true;
    for (int corner = 4 * k; corner < 4 * k + 4; ++corner)
      withoutZ &= row.KeptGZFZ[corner] == 0 && row.KeptGYFY[corner] != 0;
    row.KeptFaceWithoutZ[k] = withoutZ;
  }
  row.KeptCell = cell;
}

// Whether a comparison holds in every lane, without taking the lanes out
// one by one.
VISARO_INLINE bool AllLanes(TInts mask) {
  std::uint64_t words[sizeof mask / sizeof(std::uint64_t)];
  __builtin_memcpy(words, &mask, sizeof mask);
  std::uint64_t all = ~std::uint64_t{0};
  for (const std::uint64_t word : words) all &= word;
  return all == ~std::uint64_t{0};
}

// Face K (0 near, 1 far along Z) of G chunks of W lanes of X, blended along
// X and Y: from the kept corners (Uniform) or the corners of each lane.
template <int G, bool Uniform, bool WithZ>
VISARO_INLINE void NoiseFaceOf(const TNoiseTables& tables, const TNoiseRow& row, const TAxes* ax,
                               int k, TDoubles* face) {
  const double fz = k == 0 ? row.FractionZ0 : row.FractionZ1;
  const double fy[2] = {row.FractionY0, row.FractionY1};
  TDoubles alongX[2][G];
#pragma GCC unroll 2
  for (int j = 0; j < 2; ++j) {
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) {
      TDoubles near, far;
      if (Uniform) {
        near = KeptLattice<WithZ>(row, 4 * k + 2 * j, ax[g].Fraction0);
        far = KeptLattice<WithZ>(row, 4 * k + 2 * j + 1, ax[g].Fraction1);
      } else {
        const TInts index = ax[g].Cell + row.Bases[2 * k + j];
        near = Lattice(tables, index, ax[g].Fraction0, Broadcast(fy[j]), Broadcast(fz));
        far = Lattice(tables, index + 1, ax[g].Fraction1, Broadcast(fy[j]), Broadcast(fz));
      }
      alongX[j][g] = Lerp(ax[g].Weight, near, far);
    }
  }
#pragma GCC unroll 4
  for (int g = 0; g < G; ++g) face[g] = Lerp(Broadcast(row.WeightY), alongX[0][g], alongX[1][g]);
}

template <int G>
VISARO_INLINE void NoiseFace(const TNoiseTables& tables, const TNoiseRow& row, const TAxes* ax,
                             bool uniform, int k, TDoubles* face) {
  if (!uniform)
    NoiseFaceOf<G, false, true>(tables, row, ax, k, face);
  else if (row.KeptFaceWithoutZ[k])
    NoiseFaceOf<G, true, false>(tables, row, ax, k, face);
  else
    NoiseFaceOf<G, true, true>(tables, row, ax, k, face);
}

template <int G>
VISARO_INLINE bool AnyLaneZero(const TDoubles* v) {
  TBits zero = __builtin_bit_cast(TBits, v[0] == 0.0);
  for (int g = 1; g < G; ++g) zero |= __builtin_bit_cast(TBits, v[g] == 0.0);
  std::uint64_t words[sizeof zero / sizeof(std::uint64_t)];
  __builtin_memcpy(words, &zero, sizeof zero);
  std::uint64_t any = 0;
  for (const std::uint64_t word : words) any |= word;
  return any != 0;
}

// One block row's samples at G chunks of W lanes of X, all in one cell when
// Uniform. The chunks are independent, and computing them side by side
// keeps the processor busy while each waits on its conversions.
//
// On a lattice plane of Z (a still image's Z is 0 or 100) the weight along
// Z is +0, and near + (far - near) * 0 is near itself unless near is a zero,
// whose sign the far face may change: the far face is computed only then.
template <int G>
VISARO_INLINE void NoiseOfAxes(const TNoiseTables& tables, TNoiseRow& row, const TAxes* ax,
                               bool uniform, TDoubles* samples) {
  if (uniform && ax[0].Cell[0] != row.KeptCell) KeepCell(tables, row, ax[0].Cell[0]);
  TDoubles faces[2][G];
  NoiseFace<G>(tables, row, ax, uniform, 0, faces[0]);
  if (row.WeightZ == 0) {
    if (!AnyLaneZero<G>(faces[0])) {
      for (int g = 0; g < G; ++g) samples[g] = faces[0][g];
      return;
    }
  }
  NoiseFace<G>(tables, row, ax, uniform, 1, faces[1]);
#pragma GCC unroll 4
  for (int g = 0; g < G; ++g) samples[g] = Lerp(Broadcast(row.WeightZ), faces[0][g], faces[1][g]);
}

VISARO_INLINE TFloats LoadFloats(const float* p) {
  TFloats v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

// Chunks taken side by side where a run is long enough.
constexpr int Group = 4;

void SplitNoiseColumns(const double* x, int count, double scale, double offset, std::int32_t* cells,
                       float* fractions0, float* fractions1, float* weights,
                       std::int32_t* sameCell) {
  for (int start = 0; start < count; start += W) {
    // The last chunk ends at Count, overlapping the one before.
    const int chunk = count - start >= W ? start : count - W;
    const TFloats coordinates = __builtin_convertvector(Load(x + chunk) * scale + offset, TFloats);
    const TInts small = __builtin_bit_cast(TFloats, __builtin_bit_cast(TInts, coordinates) &
                                                        0x7FFFFFFF) < MaxQuickNoiseCoordinate;
    const TAxes axes = QuickAxes(small ? coordinates : TFloats{});
    const TInts cell = small ? axes.Cell : TInts{} - 1;
    const TFloats f0 = __builtin_convertvector(axes.Fraction0, TFloats);
    const TFloats f1 = __builtin_convertvector(axes.Fraction1, TFloats);
    const TFloats w = __builtin_convertvector(axes.Weight, TFloats);
    __builtin_memcpy(cells + chunk, &cell, sizeof cell);
    __builtin_memcpy(fractions0 + chunk, &f0, sizeof f0);
    __builtin_memcpy(fractions1 + chunk, &f1, sizeof f1);
    __builtin_memcpy(weights + chunk, &w, sizeof w);
  }
  for (int i = count; i-- > 0;)
    sameCell[i] = i + 1 < count && cells[i + 1] == cells[i] ? sameCell[i + 1] + 1 : 1;
}

VISARO_INLINE TAxes ColumnAxes(const TNoiseColumns& columns, int column) {
  TInts cell;
  __builtin_memcpy(&cell, columns.Cell + column, sizeof cell);
  return {cell, ToDoubles(LoadFloats(columns.Fraction0 + column)),
          ToDoubles(LoadFloats(columns.Fraction1 + column)),
          ToDoubles(LoadFloats(columns.Weight + column))};
}

VISARO_INLINE void StoreSamples(TDoubles samples, float* results) {
  const TFloats floats = __builtin_convertvector(samples, TFloats);
  __builtin_memcpy(results, &floats, sizeof floats);
}

// Lanes Start .. Start + W - 1 of a run of Count lanes, only those inside.
VISARO_INLINE void StoreSamplesInside(TDoubles samples, int start, int count, float* results) {
  const TFloats floats = __builtin_convertvector(samples, TFloats);
  for (int l = 0; l < W; ++l)
    if (start + l >= 0 && start + l < count) results[start + l] = floats[l];
}

void NoiseAlongColumns(const TNoiseTables& tables, TNoiseRow& row, const TNoiseColumns& columns,
                       int firstColumn, int count, float* results) {
  int start = 0;
  for (; count - start >= Group * W; start += Group * W) {
    TAxes axes[Group];
    for (int g = 0; g < Group; ++g) axes[g] = ColumnAxes(columns, firstColumn + start + g * W);
    TDoubles samples[Group];
    NoiseOfAxes<Group>(tables, row, axes, columns.SameCell[firstColumn + start] >= Group * W,
                       samples);
    for (int g = 0; g < Group; ++g) StoreSamples(samples[g], results + start + g * W);
  }
  // Then chunk by chunk; the last one ends at Count, overlapping the one
  // before, and a run shorter than W takes a chunk around it from the
  // table's padding.
  for (; start < count; start += W) {
    const int chunk = count - start >= W ? start : count - W;
    const TAxes axes = ColumnAxes(columns, firstColumn + chunk);
    TDoubles samples;
    NoiseOfAxes<1>(tables, row, &axes, columns.SameCell[firstColumn + chunk] >= W, &samples);
    if (chunk == start)
      StoreSamples(samples, results + chunk);
    else
      StoreSamplesInside(samples, chunk, count, results);
  }
}

// Noise3D at W points of any Y and Z: the permutation steps per lane.
VISARO_INLINE TDoubles NoiseOfPoints(const TNoiseTables& tables, const std::int32_t* permutation,
                                     const TAxes& ax, const TAxes& ay, const TAxes& az) {
  const TDoubles fz[2] = {az.Fraction0, az.Fraction1};
  const TDoubles fy[2] = {ay.Fraction0, ay.Fraction1};
  TDoubles faces[2];
#pragma GCC unroll 2
  for (int k = 0; k < 2; ++k) {
    const TInts p = GatheredInts(permutation, az.Cell + k);
    TDoubles alongX[2];
#pragma GCC unroll 2
    for (int j = 0; j < 2; ++j) {
      const TInts base = GatheredInts(permutation, ay.Cell + j + p);
      const TInts index = ax.Cell + base;
      alongX[j] = Lerp(ax.Weight, Lattice(tables, index, ax.Fraction0, fy[j], fz[k]),
                       Lattice(tables, index + 1, ax.Fraction1, fy[j], fz[k]));
    }
    faces[k] = Lerp(ay.Weight, alongX[0], alongX[1]);
  }
  return Lerp(az.Weight, faces[0], faces[1]);
}

void NoiseBatch(const TNoiseTables& tables, const float* x, const float* y, const float* z,
                float* results) {
  for (int start = 0; start < BatchLanes; start += W) {
    const TDoubles samples =
        NoiseOfPoints(tables, tables.Permutation, QuickAxes(LoadFloats(x + start)),
                      QuickAxes(LoadFloats(y + start)), QuickAxes(LoadFloats(z + start)));
    const TFloats floats = __builtin_convertvector(samples, TFloats);
    __builtin_memcpy(results + start, &floats, sizeof floats);
  }
}

// ---- The channel bytes ----

VISARO_INLINE TFloats Magnitude(TFloats v) {
  return __builtin_bit_cast(TFloats, __builtin_bit_cast(TInts, v) & 0x7FFFFFFF);
}

// trunc(|v| x 255), the product exact in double.
VISARO_INLINE TInts ByteOfMagnitude(TFloats v) {
  return __builtin_convertvector(ToDoubles(Magnitude(v)) * 255.0, TInts);
}

// As CertainChannelByte on each lane, for outputs within [-1, 1] (the fold
// is then the magnitude): both ends of the error interval rounded to float
// give the same byte. They almost always round to the same float, and only
// then is the second byte worked out.
int CertainChannelBytesWithin(const double* outputs, double tolerance, std::int32_t* bytes) {
  int uncertain = 0;
  for (int k = 0; k < Chunks; ++k) {
    const TDoubles output = Load(outputs + k * W);
    const TFloats low = __builtin_convertvector(output - tolerance, TFloats);
    const TFloats high = __builtin_convertvector(output + tolerance, TFloats);
    const TInts byte = ByteOfMagnitude(low);
    TInts same = low == high;
    if (!AllLanes(same)) same |= ByteOfMagnitude(high) == byte;
    // An interval across 0 holds byte 0 (the fold is the magnitude there).
    const TInts acrossZero = (low < 0.0f) & (high > 0.0f) & (byte != 0);
    const TInts certain = (low >= -1.0f) & (high <= 1.0f) & same & ~acrossZero;
    const TInts result = certain ? byte : TInts{} - 1;
    __builtin_memcpy(bytes + k * W, &result, sizeof result);
    for (int l = 0; l < W; ++l) uncertain += certain[l] == 0 ? 1 : 0;
  }
  return uncertain;
}

int CertainChannelBytes(const double* outputs, std::int32_t* bytes) {
  return CertainChannelBytesWithin(outputs, KernelOutputTolerance, bytes);
}

// ---- The PNG filter ----

typedef std::int16_t TShorts __attribute__((vector_size(W * 8)));
typedef std::uint8_t TBytes __attribute__((vector_size(W * 4)));

VISARO_INLINE TShorts ShortsAt(const std::uint8_t* p) {
  TBytes bytes;
  __builtin_memcpy(&bytes, p, sizeof bytes);
  return __builtin_convertvector(bytes, TShorts);
}

VISARO_INLINE TShorts Distance(TShorts v) {
  return v < 0 ? -v : v;
}

// The predictor of PNG's Paeth filter: of a (left), b (up) and c (up left),
// the one nearest to a + b - c, ties to a, then b.
VISARO_INLINE int PaethPredictor(int a, int b, int c) {
  const int pa = b > c ? b - c : c - b;
  const int pb = a > c ? a - c : c - a;
  const int d = a + b - 2 * c;
  const int pc = d < 0 ? -d : d;
  return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

void PaethFilter(const std::uint8_t* row, const std::uint8_t* previous, int size,
                 std::uint8_t* out) {
  constexpr int Pixel = 3;
  constexpr int Lanes = 4 * W;
  int i = 0;
  for (; i < Pixel && i < size; ++i)
    out[i] = static_cast<std::uint8_t>(row[i] - PaethPredictor(0, previous[i], 0));
  for (; i + Lanes <= size; i += Lanes) {
    const TShorts a = ShortsAt(row + i - Pixel);
    const TShorts b = ShortsAt(previous + i);
    const TShorts c = ShortsAt(previous + i - Pixel);
    const TShorts pa = Distance(b - c);
    const TShorts pb = Distance(a - c);
    const TShorts pc = Distance(a + b - c - c);
    const TShorts predictor = ((pa <= pb) & (pa <= pc)) ? a : (pb <= pc ? b : c);
    const TBytes filtered = __builtin_convertvector(ShortsAt(row + i) - predictor, TBytes);
    __builtin_memcpy(out + i, &filtered, sizeof filtered);
  }
  for (; i < size; ++i)
    out[i] = static_cast<std::uint8_t>(
        row[i] - PaethPredictor(row[i - Pixel], previous[i], previous[i - Pixel]));
}

}  // namespace

const TRenderKernels VISARO_KERNEL_TABLE = {VISARO_KERNEL_LABEL,
                                            RunPass,
                                            ClearRows,
                                            CertainChannelBytes,
                                            CertainChannelBytesWithin,
                                            SplitNoiseColumns,
                                            NoiseAlongColumns,
                                            NoiseBatch,
                                            BlockDistances,
                                            PaethFilter};

}  // namespace render_detail
