// What the reference and the fast renderer share: the per-render frame, the
// inputs of one block, the channel bytes and the block fill. Internal to the
// renderer.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "uPatternRenderer.h"

namespace render_detail {

// Bias, x, y, d and four noise samples at most.
inline constexpr int MaxFedInputs = 8;
using TFedInputs = std::array<double, MaxFedInputs>;

// The per-render constants; every float is rounded once as it is computed.
struct TRenderFrame {
  int Step = 1;
  int BlockColumns = 0;
  int BlockRows = 0;
  float ScaleX = 0;
  float ScaleY = 0;
  float InverseSqrt2 = 0;
  float Aspect = 0;
  float HalfBlockX = 0;
  float HalfBlockY = 0;
  float NoiseModifier = 1;
  // Sample i of a block at (x, y) is Noise3D(Scale x + Offset, Scale y +
  // OffsetY, Z) with the scales 1, 2, 4 and 8; the two offsets differ only
  // when the noise drifts.
  std::array<double, 4> NoiseOffsets{};
  std::array<double, 4> NoiseOffsetsY{};
  std::array<float, 4> NoiseZ{};
  TRenderOptions Options;
};

inline constexpr std::array<double, 4> NoiseScales = {1, 2, 4, 8};

inline float NoiseCoordinate(const TRenderFrame& frame, int sample, double value) {
  return static_cast<float>(NoiseScales[static_cast<std::size_t>(sample)] * value +
                            frame.NoiseOffsets[static_cast<std::size_t>(sample)]);
}
inline float NoiseCoordinateY(const TRenderFrame& frame, int sample, double value) {
  return static_cast<float>(NoiseScales[static_cast<std::size_t>(sample)] * value +
                            frame.NoiseOffsetsY[static_cast<std::size_t>(sample)]);
}

// The values before the first block: resets the network, marks input 0 as
// the bias and reads the noise modifier, failing as those steps fail.
TRenderFrame BeginRender(TGenotype& genotype, const TPixelBuffer& bitmap, int step,
                         const TRenderOptions& options, const TNoiseDrift& drift = {});
// The same for a picture of that size that is drawn a band at a time.
TRenderFrame BeginRender(TGenotype& genotype, int pixelWidth, int pixelHeight, int step,
                         const TRenderOptions& options, const TNoiseDrift& drift = {});

// RenderGenotypeReference with the noise moved by Drift.
void RenderReference(TGenotype& genotype, TPixelBuffer& bitmap, int step, const TNoise& noise,
                     const TRenderOptions& options, const TNoiseDrift& drift);

// How many values FeedInputs adds for these options.
int FedInputCount(const TRenderOptions& options);

// The block centre's coordinates and distance, each rounded to float once.
// Inline so that the fast path's loops over many blocks compute exactly the
// same values.
inline double BlockX(const TRenderFrame& frame, int bx) {
  return static_cast<float>(
      (static_cast<double>(bx * frame.Step) * frame.ScaleX - 1.0 + frame.HalfBlockX) *
      frame.Aspect);
}
inline double BlockY(const TRenderFrame& frame, int by) {
  return static_cast<float>(static_cast<double>(by * frame.Step) * frame.ScaleY - 1.0 +
                            frame.HalfBlockY);
}
// The vector kernels' BlockDistances computes the same for many blocks.
inline double BlockDistance(const TRenderFrame& frame, double x, double y) {
  return static_cast<float>(std::sqrt(x * x + y * y) / frame.InverseSqrt2);
}

// The four noise samples at (x, y): noiseA .. noiseD.
void ComputeNoiseSamples(const TRenderFrame& frame, const TNoise& noise, double x, double y,
                         double* samples);

// The fed values of block (bx, by), widened to double, in feeding order.
void ComputeBlockInputs(const TRenderFrame& frame, const TNoise& noise, int bx, int by,
                        TFedInputs& inputs);

// The selector triple for the last, second last and third last input of
// colour pass 0 (red), 1 (green) or 2 (blue).
inline constexpr std::array<std::array<double, 3>, 3> ColorSelectors = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

inline int ColorPassCount(const TRenderOptions& options) {
  return options.UseColor ? 3 : 1;
}

// trunc(FoldToUnit(output rounded to float) x 255).
std::uint8_t ChannelByte(double output);

// The block colour from the byte of each pass: grey or red, green, blue.
inline std::uint32_t BlockColor(const std::uint8_t* channels, bool useColor) {
  return useColor ? Color32(channels[0], channels[1], channels[2])
                  : Color32(channels[0], channels[0], channels[0]);
}

inline void FillBlock(TPixelBuffer& bitmap, int step, int bx, int by, std::uint32_t color) {
  const std::size_t width = static_cast<std::size_t>(bitmap.Width());
  std::uint32_t* row = bitmap.Bits() + static_cast<std::size_t>(by) * step * width +
                       static_cast<std::size_t>(bx) * step;
  if (step == 1) {
    *row = color;
    return;
  }
  for (int y = 0; y < step; ++y, row += width)
    for (int x = 0; x < step; ++x) row[x] = color;
}

// One evaluation through the genotype's own calls: FeedInputs, the
// selectors of the colour pass (when in colour), Iterate(-1), output 0.
double EvaluateThroughGenotype(TGenotype& genotype, const TFedInputs& inputs, int fedCount,
                               bool useColor, int colorPass);

// The reference path's last evaluation (the last block's last colour pass)
// through the genotype's own calls: it alone fixes the state a render leaves
// the genotype in, since every evaluation starts from reset values.
void EvaluateLastBlock(TGenotype& genotype, const TRenderFrame& frame, const TNoise& noise);

}  // namespace render_detail
