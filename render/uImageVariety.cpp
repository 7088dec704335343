/*
 * Measures a picture in single passes over its pixels, changing nothing and keeping no state.
 * LuminanceDeviation and Detail work on weighted brightness, while HueCoverage sorts the strongly
 * coloured pixels by hue. With nothing to measure they return 0 instead of dividing by zero, so
 * IsPlain holds for an empty picture.
 */
#include "uImageVariety.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace {

double Luminance(std::uint32_t color) {
  return 0.299 * RedOf(color) + 0.587 * GreenOf(color) + 0.114 * BlueOf(color);
}

constexpr int HueSectors = 12;
constexpr double SectorShareNeeded = 0.02;

// The sector of a saturated pixel's hue, 0 for red rising through yellow.
int HueSector(int red, int green, int blue) {
  const int largest = std::max({red, green, blue});
  // Used as a divisor below, so a grey pixel must not get here; HueCoverage filters those out.
  const int spread = largest - std::min({red, green, blue});
  double hue = 0;  // in sixths of the circle
  if (largest == red) {
    hue = static_cast<double>(green - blue) / spread;
    // Hues between magenta and red come out negative: 255, 0, 128 gives -0.50, then 5.50, and so
    // sector 10.
    if (hue < 0) hue += 6;
  } else if (largest == green) {
    hue = 2 + static_cast<double>(blue - red) / spread;
  } else {
    hue = 4 + static_cast<double>(red - green) / spread;
  }
  return std::min(static_cast<int>(hue * 2), HueSectors - 1);
}

}  // namespace

double LuminanceDeviation(const TPixelBuffer& picture) {
  const std::size_t count = static_cast<std::size_t>(picture.Width()) * picture.Height();
  if (count == 0) return 0;
  double sum = 0;
  double squares = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double luminance = Luminance(picture.Bits()[i]);
    sum += luminance;
    squares += luminance * luminance;
  }
  const double mean = sum / static_cast<double>(count);
  // Rounding can push the variance of an even picture just below zero; without the clamp the root
  // would be NaN and IsPlain false.
  return std::sqrt(std::max(0.0, squares / static_cast<double>(count) - mean * mean));
}

bool IsPlain(const TPixelBuffer& picture) {
  return LuminanceDeviation(picture) < PlainLuminanceDeviation;
}

double Detail(const TPixelBuffer& picture) {
  const int width = picture.Width();
  const int height = picture.Height();
  double sum = 0;
  long pairs = 0;
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* row = picture.ScanLine(y);
    // Looking only right and down counts each pair once: a 3 by 2 picture has 4 horizontal and 3
    // vertical pairs.
    const std::uint32_t* below = y + 1 < height ? picture.ScanLine(y + 1) : nullptr;
    for (int x = 0; x < width; ++x) {
      const double here = Luminance(row[x]);
      if (x + 1 < width) {
        sum += std::fabs(Luminance(row[x + 1]) - here);
        ++pairs;
      }
      if (below) {
        sum += std::fabs(Luminance(below[x]) - here);
        ++pairs;
      }
    }
  }
  return pairs == 0 ? 0 : sum / static_cast<double>(pairs);
}

double HueCoverage(const TPixelBuffer& picture) {
  std::array<long, HueSectors> sectors{};
  long saturated = 0;
  const std::size_t count = static_cast<std::size_t>(picture.Width()) * picture.Height();
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t color = picture.Bits()[i];
    const int red = RedOf(color);
    const int green = GreenOf(color);
    const int blue = BlueOf(color);
    if (std::max({red, green, blue}) - std::min({red, green, blue}) <= SaturatedChannelSpread)
      continue;
    ++saturated;
    ++sectors[static_cast<std::size_t>(HueSector(red, green, blue))];
  }
  if (saturated == 0) return 0;
  // Of 1000 saturated pixels a sector needs 20 to count, so a few stray ones do not widen the
  // coverage.
  const auto held = std::count_if(sectors.begin(), sectors.end(), [&](long pixels) {
    return static_cast<double>(pixels) >= SectorShareNeeded * static_cast<double>(saturated);
  });
  return static_cast<double>(held) / HueSectors;
}
