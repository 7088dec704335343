// The noise field. Noise3D's batch form runs the same inline steps in loops
// over many points, which the compiler vectorises (the table lookups become
// gathers); both give the same bits because every step rounds to float where
// the scalar one does.
#include "Noise.h"

#include <atomic>
#include <cmath>
#include <numbers>

#include "uNEATMisc.h"
#include "uNEATRandom.h"
#include "uVectorClones.h"

namespace {

// The permutation of 0 .. 255 that scrambles lattice coordinates into
// gradient indices; int entries so that vector code can gather them.
constexpr std::array<std::int32_t, 256> Permutation = {
    225, 155, 210, 108, 175, 199, 221, 144, 203, 116, 70,  213, 69,  158, 33,  252, 5,   82,  173,
    133, 222, 139, 174, 27,  9,   71,  90,  246, 75,  130, 91,  191, 169, 138, 2,   151, 194, 235,
    81,  7,   25,  113, 228, 159, 205, 253, 134, 142, 248, 65,  224, 217, 22,  121, 229, 63,  89,
    103, 96,  104, 156, 17,  201, 129, 36,  8,   165, 110, 237, 117, 231, 56,  132, 211, 152, 20,
    181, 111, 239, 218, 170, 163, 51,  172, 157, 47,  80,  212, 176, 250, 87,  49,  99,  242, 136,
    189, 162, 115, 44,  43,  124, 94,  150, 16,  141, 247, 32,  10,  198, 223, 255, 72,  53,  131,
    84,  57,  220, 197, 58,  50,  208, 11,  241, 28,  3,   192, 62,  202, 18,  215, 153, 24,  76,
    41,  15,  179, 39,  46,  55,  6,   128, 167, 23,  188, 106, 34,  187, 140, 164, 73,  112, 182,
    244, 195, 227, 13,  35,  77,  196, 185, 26,  200, 226, 119, 31,  123, 168, 125, 249, 68,  183,
    230, 177, 135, 160, 180, 12,  1,   243, 148, 102, 166, 38,  238, 251, 37,  240, 126, 64,  74,
    161, 40,  184, 149, 171, 178, 101, 66,  29,  59,  146, 61,  254, 107, 42,  86,  154, 4,   236,
    232, 120, 21,  233, 209, 45,  98,  193, 114, 78,  19,  206, 14,  118, 127, 48,  79,  147, 85,
    30,  207, 219, 54,  88,  234, 190, 122, 95,  67,  143, 109, 137, 214, 145, 93,  92,  100, 245,
    0,   216, 186, 60,  83,  105, 97,  204, 52};

std::atomic<std::uint64_t> NextSerial{1};

// Points per round of the batch form.
constexpr int BatchPoints = 32;
// Below this the floor of a float fits an int.
constexpr float MaxQuickCoordinate = 1073741824.0f;

// Keeps the low 8 bits of the two's-complement sum, so negative lattice
// coordinates wrap into the table.
[[gnu::always_inline]] inline int Wrap(int value) {
  return value & 0xFF;
}

// The permutation twice over: a cell (0 .. 255, plus 1) added to an entry
// stays below 512, so the lookups need no wrapping.
constexpr std::array<std::int32_t, 512> DoubledPermutation = [] {
  std::array<std::int32_t, 512> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = Permutation[i % 256];
  return table;
}();

[[gnu::always_inline]] inline int Permute(int value) {
  return DoubledPermutation[static_cast<std::size_t>(value)];
}

struct TAxis {
  // The low 8 bits of the floor, all the lattice sees.
  int Cell;
  float Fraction0;
  float Fraction1;
  float Weight;
};

[[gnu::always_inline]] inline TAxis AxisFrom(float value, double floor, int cell) {
  TAxis axis;
  axis.Cell = cell;
  axis.Fraction0 = static_cast<float>(double{value} - floor);
  axis.Fraction1 = static_cast<float>(double{axis.Fraction0} - 1.0);
  const double f = axis.Fraction0;
  axis.Weight = static_cast<float>(f * f * (3.0 - 2.0 * f));
  return axis;
}

// For |value| < MaxQuickCoordinate: the floor by conversion, far cheaper
// than floor and fmod.
[[gnu::always_inline]] inline TAxis QuickAxis(float value) {
  int truncated = static_cast<int>(value);
  truncated -= value < static_cast<float>(truncated) ? 1 : 0;
  return AxisFrom(value, truncated, Wrap(truncated));
}

TAxis SplitAxis(float value) {
  if (!std::isfinite(value)) throw EConvertError("Noise needs finite coordinates");
  if (std::fabs(value) < MaxQuickCoordinate) return QuickAxis(value);
  const double floor = std::floor(double{value});
  return AxisFrom(value, floor, Wrap(static_cast<int>(std::fmod(floor, 256.0))));
}

// Each value is computed in double from float operands and rounded once.
[[gnu::always_inline]] inline float Lerp(float t, float a, float b) {
  return static_cast<float>(double{a} + (double{b} - double{a}) * double{t});
}

// The contribution of the corner whose last permutation step looks up Sum.
[[gnu::always_inline]] inline float Lattice(const TNoise::TGradients& gradients, int sum, float fx,
                                            float fy, float fz) {
  const auto i = static_cast<std::size_t>(sum);
  return static_cast<float>(double{gradients.GX[i]} * double{fx} +
                            double{gradients.GY[i]} * double{fy} +
                            double{gradients.GZ[i]} * double{fz});
}

// The eight contributions in the order (ix, iy), (ix + 1, iy), (ix, iy + 1),
// (ix + 1, iy + 1), near face first, blended along x, then y, then z.
[[gnu::always_inline]] inline float NoiseFromAxes(const TNoise::TGradients& gradients,
                                                  const TAxis& ax, const TAxis& ay,
                                                  const TAxis& az) {
  auto face = [&](int iz, float fz) {
    const int p = Permute(iz);
    const int p0 = Permute(ay.Cell + p);
    const int p1 = Permute(ay.Cell + 1 + p);
    const float vx0 =
        Lerp(ax.Weight, Lattice(gradients, ax.Cell + p0, ax.Fraction0, ay.Fraction0, fz),
             Lattice(gradients, ax.Cell + 1 + p0, ax.Fraction1, ay.Fraction0, fz));
    const float vx1 =
        Lerp(ax.Weight, Lattice(gradients, ax.Cell + p1, ax.Fraction0, ay.Fraction1, fz),
             Lattice(gradients, ax.Cell + 1 + p1, ax.Fraction1, ay.Fraction1, fz));
    return Lerp(ay.Weight, vx0, vx1);
  };
  const float near = face(az.Cell, az.Fraction0);
  const float far = face(az.Cell + 1, az.Fraction1);
  return Lerp(az.Weight, near, far);
}

[[gnu::always_inline]] inline bool IsQuick(float value) {
  return std::fabs(value) < MaxQuickCoordinate;
}

// The batch form in stages, each a simple loop over the points that the
// compiler vectorises.
struct TAxes {
  int Cell[BatchPoints];
  float Fraction0[BatchPoints];
  float Fraction1[BatchPoints];
  float Weight[BatchPoints];
};

[[gnu::always_inline]] inline void SplitAxes(const float* __restrict values, TAxes& axes) {
  for (int i = 0; i < BatchPoints; ++i) {
    const TAxis axis = QuickAxis(values[i]);
    axes.Cell[i] = axis.Cell;
    axes.Fraction0[i] = axis.Fraction0;
    axes.Fraction1[i] = axis.Fraction1;
    axes.Weight[i] = axis.Weight;
  }
}

// result = cells + offset + inner, permuted when Permuted.
[[gnu::always_inline]] inline void PermuteRow(const int* __restrict cells, int offset,
                                              const int* __restrict inner, int* __restrict result,
                                              bool permuted = true) {
  for (int i = 0; i < BatchPoints; ++i) {
    const int sum = cells[i] + offset + inner[i];
    result[i] = permuted ? Permute(sum) : sum;
  }
}

[[gnu::always_inline]] inline void LatticeRow(
    const TNoise::TGradients& gradients, const int* __restrict indices, const float* __restrict fx,
    const float* __restrict fy, const float* __restrict fz, float* __restrict result) {
  for (int i = 0; i < BatchPoints; ++i)
    result[i] = Lattice(gradients, indices[i], fx[i], fy[i], fz[i]);
}

[[gnu::always_inline]] inline void LerpRow(const float* __restrict t, const float* __restrict a,
                                           const float* __restrict b, float* __restrict result) {
  for (int i = 0; i < BatchPoints; ++i) result[i] = Lerp(t[i], a[i], b[i]);
}

// One face of every cell, at the z cell + offset, blended along x and y.
[[gnu::always_inline]] inline void FaceRow(const TNoise::TGradients& gradients, const TAxes& ax,
                                           const TAxes& ay, const TAxes& az, int offset,
                                           const float* fz, float* result) {
  int zero[BatchPoints] = {};
  int p[BatchPoints], p0[BatchPoints], p1[BatchPoints], index[BatchPoints];
  float c0[BatchPoints], c1[BatchPoints], vx0[BatchPoints], vx1[BatchPoints];
  PermuteRow(az.Cell, offset, zero, p);
  PermuteRow(ay.Cell, 0, p, p0);
  PermuteRow(ay.Cell, 1, p, p1);
  PermuteRow(ax.Cell, 0, p0, index, false);
  LatticeRow(gradients, index, ax.Fraction0, ay.Fraction0, fz, c0);
  PermuteRow(ax.Cell, 1, p0, index, false);
  LatticeRow(gradients, index, ax.Fraction1, ay.Fraction0, fz, c1);
  LerpRow(ax.Weight, c0, c1, vx0);
  PermuteRow(ax.Cell, 0, p1, index, false);
  LatticeRow(gradients, index, ax.Fraction0, ay.Fraction1, fz, c0);
  PermuteRow(ax.Cell, 1, p1, index, false);
  LatticeRow(gradients, index, ax.Fraction1, ay.Fraction1, fz, c1);
  LerpRow(ax.Weight, c0, c1, vx1);
  LerpRow(ay.Weight, vx0, vx1, result);
}

VISARO_VECTOR_CLONES
void QuickNoiseBatch(const TNoise::TGradients& gradients, const float* x, const float* y,
                     const float* z, float* results) {
  TAxes ax, ay, az;
  SplitAxes(x, ax);
  SplitAxes(y, ay);
  SplitAxes(z, az);
  float near[BatchPoints], far[BatchPoints];
  FaceRow(gradients, ax, ay, az, 0, az.Fraction0, near);
  FaceRow(gradients, ax, ay, az, 1, az.Fraction1, far);
  LerpRow(az.Weight, near, far, results);
}

}  // namespace

TNoise::TNoise(std::uint32_t seed) : FSerial(NextSerial.fetch_add(1, std::memory_order_relaxed)) {
  RandomGenerator.SetSeed(seed);
  std::array<float, 256> gx, gy, gz;
  for (std::size_t i = 0; i < 256; ++i) {
    const float z = static_cast<float>(1.0 - 2.0 * Random());
    const float r = static_cast<float>(std::sqrt(1.0 - double{z} * double{z}));
    const float t = static_cast<float>(Random() * 2.0 * std::numbers::pi);
    gx[i] = static_cast<float>(std::cos(double{t}) * double{r});
    gy[i] = static_cast<float>(std::sin(double{t}) * double{r});
    gz[i] = z;
  }
  for (std::size_t sum = 0; sum < 512; ++sum) {
    const auto entry = static_cast<std::size_t>(Permutation[sum % 256]);
    FGradients.GX[sum] = gx[entry];
    FGradients.GY[sum] = gy[entry];
    FGradients.GZ[sum] = gz[entry];
  }
}

float TNoise::Noise3D(float x, float y, float z) const {
  return NoiseFromAxes(FGradients, SplitAxis(x), SplitAxis(y), SplitAxis(z));
}

void TNoise::Noise3D(const float* x, const float* y, const float* z, float* results,
                     int count) const {
  for (int start = 0; start < count; start += BatchPoints) {
    const int points = std::min(BatchPoints, count - start);
    bool quick = true;
    for (int i = start; i < start + points; ++i)
      quick &= IsQuick(x[i]) && IsQuick(y[i]) && IsQuick(z[i]);
    if (quick && points == BatchPoints) {
      QuickNoiseBatch(FGradients, x + start, y + start, z + start, results + start);
    } else {
      for (int i = start; i < start + points; ++i) results[i] = Noise3D(x[i], y[i], z[i]);
    }
  }
}
