/*
 * Gradient noise in three dimensions, built on 256 pseudo-random unit vectors. The constructor
 * draws the vectors once, and sampling afterwards only reads them. A sample splits each coordinate
 * into a lattice cell, the offsets from the two lattice points around it and a smooth weight. The
 * gradient of each of the eight surrounding corners is then multiplied with the offset from that
 * corner, and the results are blended along x, then y, then z.
 */
#include "Noise.h"

#include <cmath>
#include <numbers>

#include "uNEATMisc.h"
#include "uNEATRandom.h"

namespace {

// The permutation of 0 .. 255 that scrambles lattice coordinates into
// gradient indices.
constexpr std::array<std::uint8_t, 256> Permutation = {
    225, 155, 210, 108, 175, 199, 221, 144, 203, 116, 70,  213, 69,  158, 33,  252,
    5,   82,  173, 133, 222, 139, 174, 27,  9,   71,  90,  246, 75,  130, 91,  191,
    169, 138, 2,   151, 194, 235, 81,  7,   25,  113, 228, 159, 205, 253, 134, 142,
    248, 65,  224, 217, 22,  121, 229, 63,  89,  103, 96,  104, 156, 17,  201, 129,
    36,  8,   165, 110, 237, 117, 231, 56,  132, 211, 152, 20,  181, 111, 239, 218,
    170, 163, 51,  172, 157, 47,  80,  212, 176, 250, 87,  49,  99,  242, 136, 189,
    162, 115, 44,  43,  124, 94,  150, 16,  141, 247, 32,  10,  198, 223, 255, 72,
    53,  131, 84,  57,  220, 197, 58,  50,  208, 11,  241, 28,  3,   192, 62,  202,
    18,  215, 153, 24,  76,  41,  15,  179, 39,  46,  55,  6,   128, 167, 23,  188,
    106, 34,  187, 140, 164, 73,  112, 182, 244, 195, 227, 13,  35,  77,  196, 185,
    26,  200, 226, 119, 31,  123, 168, 125, 249, 68,  183, 230, 177, 135, 160, 180,
    12,  1,   243, 148, 102, 166, 38,  238, 251, 37,  240, 126, 64,  74,  161, 40,
    184, 149, 171, 178, 101, 66,  29,  59,  146, 61,  254, 107, 42,  86,  154, 4,
    236, 232, 120, 21,  233, 209, 45,  98,  193, 114, 78,  19,  206, 14,  118, 127,
    48,  79,  147, 85,  30,  207, 219, 54,  88,  234, 190, 122, 95,  67,  143, 109,
    137, 214, 145, 93,  92,  100, 245, 0,   216, 186, 60,  83,  105, 97,  204, 52};

// Keeps the low 8 bits of the two's-complement sum, so negative lattice
// coordinates wrap into the table.
inline int Wrap(int value) { return value & 0xFF; }

// Scrambles k first and adds j and i in turn, so swapped coordinates generally pick different
// gradients. For (0, 0, 0) the lookups run 225, 79, 218, and 218 is the result.
inline int LatticeIndex(int i, int j, int k) {
  return Permutation[Wrap(i + Permutation[Wrap(j + Permutation[Wrap(k)])])];
}

// Each value is computed in double from float operands and rounded once.
inline float Lerp(float t, float a, float b) {
  return static_cast<float>(double{a} + (double{b} - double{a}) * double{t});
}

struct TAxis {
  // The low 8 bits of the floor, all the lattice sees.
  int Cell;
  // Offset from the lattice point below, 0 .. 1. Rounding to float can give exactly 1 for a tiny
  // negative coordinate.
  float Fraction0;
  float Fraction1;
  float Weight;
};

// 2.25 gives cell 2, fractions 0.25 and -0.75 and weight 0.15625; -0.25 gives cell 255, fractions
// 0.75 and -0.25 and weight 0.84375. NaN and infinity must be refused first, as neither can be
// converted to an int.
inline TAxis SplitAxis(float value) {
  if (!std::isfinite(value)) throw EConvertError("Noise needs finite coordinates");
  // Below 2^30 the floor fits an int, and converting is far cheaper than
  // floor and fmod.
  double floor;
  int cell;
  if (std::fabs(value) < 1073741824.0f) {
    int truncated = static_cast<int>(value);
    // The cast cuts toward zero, so a negative value with a fraction needs one less: -2.5 becomes
    // -2, then -3, while -2.0 stays.
    if (value < static_cast<float>(truncated)) --truncated;
    floor = truncated;
    cell = truncated & 0xFF;
  } else {
    floor = std::floor(double{value});
    // fmod keeps the sign of the floor; the mask turns a remainder of -3 into 253.
    cell = static_cast<int>(std::fmod(floor, 256.0)) & 0xFF;
  }
  TAxis axis;
  axis.Cell = cell;
  axis.Fraction0 = static_cast<float>(double{value} - floor);
  axis.Fraction1 = static_cast<float>(double{axis.Fraction0} - 1.0);
  const double f = axis.Fraction0;
  // The slope of this curve is zero at 0 and 1, so neighbouring cells join without a crease.
  axis.Weight = static_cast<float>(f * f * (3.0 - 2.0 * f));
  return axis;
}

}  // namespace

TNoise::TNoise(std::uint32_t seed) {
  RandomGenerator.SetSeed(seed);
  for (TGradient& gradient : FGradients) {
    // An even z in -1 .. 1 with an even angle spreads the directions evenly over the sphere. The
    // order of the two draws is part of what a seed means.
    const float z = static_cast<float>(1.0 - 2.0 * Random());
    const float r = static_cast<float>(std::sqrt(1.0 - double{z} * double{z}));
    const float t = static_cast<float>(Random() * 2.0 * std::numbers::pi);
    gradient.GX = static_cast<float>(std::cos(double{t}) * double{r});
    gradient.GY = static_cast<float>(std::sin(double{t}) * double{r});
    gradient.GZ = z;
  }
}

// The dot product is zero when the offset is zero, so the noise vanishes at whole coordinates.
float TNoise::Lattice(int i, int j, int k, float fx, float fy, float fz) const {
  const TGradient& g = FGradients[static_cast<std::size_t>(LatticeIndex(i, j, k))];
  return static_cast<float>(double{g.GX} * double{fx} + double{g.GY} * double{fy} +
                            double{g.GZ} * double{fz});
}

float TNoise::Noise3D(float x, float y, float z) const {
  const TAxis ax = SplitAxis(x);
  const TAxis ay = SplitAxis(y);
  const TAxis az = SplitAxis(z);

  // Blends the four corners of one z plane. Cell + 1 may reach 256, which LatticeIndex wraps to 0.
  auto face = [&](int iz, float fz) {
    const float vx0 = Lerp(ax.Weight, Lattice(ax.Cell, ay.Cell, iz, ax.Fraction0, ay.Fraction0, fz),
                           Lattice(ax.Cell + 1, ay.Cell, iz, ax.Fraction1, ay.Fraction0, fz));
    const float vx1 =
        Lerp(ax.Weight, Lattice(ax.Cell, ay.Cell + 1, iz, ax.Fraction0, ay.Fraction1, fz),
             Lattice(ax.Cell + 1, ay.Cell + 1, iz, ax.Fraction1, ay.Fraction1, fz));
    return Lerp(ay.Weight, vx0, vx1);
  };
  const float near = face(az.Cell, az.Fraction0);
  const float far = face(az.Cell + 1, az.Fraction1);
  return Lerp(az.Weight, near, far);
}
