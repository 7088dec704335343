// Measures of how much a picture shows: whether it is one plain colour, how
// much it changes from pixel to pixel, and how much of the hue circle it
// covers. The variety tool scores evolved grids with them, and "Replace
// plain images" uses the plain test.
#pragma once

#include "uPixelBuffer.h"

// The standard deviation, below which a picture counts as plain, of its
// luminance 0.299 R + 0.587 G + 0.114 B, on the scale of 0 to 255.
inline constexpr double PlainLuminanceDeviation = 3.0;

// The standard deviation of the luminance over every pixel; 0 for an empty buffer.
double LuminanceDeviation(const TPixelBuffer& picture);
// LuminanceDeviation below PlainLuminanceDeviation.
bool IsPlain(const TPixelBuffer& picture);

// The mean absolute luminance difference between neighbouring pixels, over
// every pair of horizontal and of vertical neighbours; 0 when there are none.
// A drawn feature doubles its detail in a picture of half the size; pixel
// noise keeps it.
double Detail(const TPixelBuffer& picture);

// A pixel is saturated when its largest channel exceeds its smallest by more
// than this.
inline constexpr int SaturatedChannelSpread = 40;
// The share of the twelve 30-degree hue sectors that each hold at least 2% of
// the picture's saturated pixels; 0 without any.
double HueCoverage(const TPixelBuffer& picture);
