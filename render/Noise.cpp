// The noise field. Noise3D's batch form runs the same steps in the vector
// kernels (uRenderKernels.h); both give the same bits because every step
// rounds to float where the scalar one does.
#include "Noise.h"

#include <atomic>
#include <cmath>
#include <numbers>

#include "uNEATMisc.h"
#include "uNEATRandom.h"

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

using render_detail::BatchLanes;
using render_detail::MaxQuickNoiseCoordinate;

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

bool IsQuick(float value) {
  return std::fabs(value) < MaxQuickNoiseCoordinate;
}

// For |value| < MaxQuickNoiseCoordinate: the floor by conversion, far cheaper
// than floor and fmod.
[[gnu::always_inline]] inline TAxis QuickAxis(float value) {
  int truncated = static_cast<int>(value);
  truncated -= value < static_cast<float>(truncated) ? 1 : 0;
  return AxisFrom(value, truncated, Wrap(truncated));
}

TAxis SplitAxis(float value) {
  if (!std::isfinite(value)) throw EConvertError("Noise needs finite coordinates");
  if (IsQuick(value)) return QuickAxis(value);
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
  const render_detail::TNoiseTables tables = Tables();
  for (int start = 0; start < count; start += BatchLanes) {
    const int points = std::min(BatchLanes, count - start);
    bool quick = true;
    for (int i = start; i < start + points; ++i)
      quick &= IsQuick(x[i]) && IsQuick(y[i]) && IsQuick(z[i]);
    if (quick && points == BatchLanes) {
      render_detail::ActiveKernels().NoiseBatch(tables, x + start, y + start, z + start,
                                                results + start);
    } else {
      for (int i = start; i < start + points; ++i) results[i] = Noise3D(x[i], y[i], z[i]);
    }
  }
}

render_detail::TNoiseTables TNoise::Tables() const {
  return {FGradients.GX.data(), FGradients.GY.data(), FGradients.GZ.data(),
          DoubledPermutation.data()};
}

bool NoiseRowConstants(float y, float z, render_detail::TNoiseRow& row) {
  if (!IsQuick(y) || !IsQuick(z)) return false;
  const TAxis ay = QuickAxis(y);
  const TAxis az = QuickAxis(z);
  row.FractionY0 = ay.Fraction0;
  row.FractionY1 = ay.Fraction1;
  row.WeightY = ay.Weight;
  row.FractionZ0 = az.Fraction0;
  row.FractionZ1 = az.Fraction1;
  row.WeightZ = az.Weight;
  // As NoiseFromAxes steps through the faces and their two rows of corners.
  for (int k = 0; k < 2; ++k) {
    const int p = Permute(az.Cell + k);
    for (int j = 0; j < 2; ++j) row.Bases[2 * k + j] = Permute(ay.Cell + j + p);
  }
  row.KeptCell = -1;
  return true;
}
