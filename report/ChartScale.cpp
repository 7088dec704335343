#include <algorithm>
#include <cmath>

#include "uChartScale.h"

double TickInterval(double range, int maxSteps) {
  if (!std::isfinite(range) || !(range > 0)) return 1;
  const double steps = std::max(1, maxSteps);
  // A range this close to 0 has no power of ten below its step: one step
  // then covers it.
  double magnitude = std::pow(10.0, std::floor(std::log10(range / steps)));
  if (!std::isnormal(magnitude)) return range;
  // The first power of ten gives a step at most ten times too small, so two
  // of them always find one; rounding can take a third.
  for (int power = 0; power < 3 && std::isfinite(magnitude); ++power, magnitude *= 10)
    for (const double factor : {1.0, 2.0, 5.0})
      if (range / (factor * magnitude) <= steps && std::isfinite(factor * magnitude))
        return factor * magnitude;
  return range;
}

double RoundAxisTop(double largest) {
  if (!std::isfinite(largest) || !(largest > 0)) return 1;
  // Finer than the 1-2-5 steps, so that the data fill most of the height.
  const double magnitude = std::pow(10.0, std::floor(std::log10(largest)));
  if (!std::isnormal(magnitude)) return 1;
  for (const double factor : {1.0, 1.2, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 8.0, 10.0}) {
    const double top = factor * magnitude;
    if (!std::isfinite(top)) break;
    if (top > largest) return std::max(1.0, top);
  }
  return largest;
}

double SizeAxisTop(double largestSize) {
  if (!std::isfinite(largestSize)) return 10;
  return std::max(10.0, std::ceil(largestSize * 1.1 / 10) * 10);
}
