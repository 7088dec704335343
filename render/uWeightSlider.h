// How God Mode's link sliders stand for link weights: position p is the
// weight p / 100, so the sliders run from -3.00 to 3.00 in steps of 0.01,
// the population's largest link weight in this program. Plain arithmetic,
// shared by the window and anything that reasons about its sliders.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>

#include "uNEATMisc.h"
#include "uNEATStrFunctions.h"

inline constexpr int LinkSliderLimit = 300;
// An arrow key moves a slider by 0.01, Page Up / Page Down by 0.10.
inline constexpr int LinkSliderSingleStep = 1;
inline constexpr int LinkSliderPageStep = 10;

inline double LinkWeightOfPosition(int position) {
  return position / 100.0;
}

// A weight's slider position: its value cut toward zero to two decimals,
// limited to the slider's range. Throws EConvertError for NaN, which has no
// place on a slider.
inline int LinkSliderPosition(double weight) {
  if (std::isnan(weight))
    throw EConvertError("A link weight that is not a number has no slider position");
  double scaled = weight * 100;
  // A weight a slider set is p / 100, and p / 100 * 100 can fall a hair short
  // of p (0.29 * 100 = 28.999999999999996); it must show as p again, or every
  // opening of the window would take 0.01 off such weights.
  const double nearest = std::round(scaled);
  if (std::fabs(scaled - nearest) < 1e-9) scaled = nearest;
  return static_cast<int>(
      std::clamp(std::trunc(scaled), double{-LinkSliderLimit}, double{LinkSliderLimit}));
}

// The weight a slider position stands for, as the window shows it beside
// the slider ("-1.25"), with the program's decimal separator.
inline std::string LinkWeightCaption(int position) {
  return Format("%1.2f", LinkWeightOfPosition(position));
}
