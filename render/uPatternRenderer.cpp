// The renderer's shared steps and its reference path, which runs every block
// through the genotype's own activation calls.
#include "uPatternRenderer.h"

#include <cmath>
#include <stdexcept>

#include "uNEATStrFunctions.h"
#include "uPatternRendererBlocks.h"

namespace render_detail {

namespace {

// A sample at scale s reads the field at s x + offset, so moving every
// octave by the same distance on screen moves its offset by s times it. A
// drift of 0 leaves every offset and Z exactly as they were.
void ApplyNoiseDrift(const TNoiseDrift& drift, TRenderFrame& frame) {
  if (drift.X == 0 && drift.Y == 0 && drift.Z == 0) return;
  // A NaN compares unequal to 0, so it gets past the line above and is caught here, before it can
  // spread into the offsets.
  if (!std::isfinite(drift.X) || !std::isfinite(drift.Y) || !std::isfinite(drift.Z))
    throw EConvertError("A noise drift that is not a finite number");
  for (std::size_t i = 0; i < 4; ++i) {
    frame.NoiseOffsets[i] += NoiseScales[i] * drift.X;
    frame.NoiseOffsetsY[i] += NoiseScales[i] * drift.Y;
    frame.NoiseZ[i] = static_cast<float>(static_cast<double>(frame.NoiseZ[i]) + drift.Z);
  }
}

}  // namespace

TRenderFrame BeginRender(TGenotype& genotype, const TPixelBuffer& bitmap, int step,
                         const TRenderOptions& options, const TNoiseDrift& drift) {
  return BeginRender(genotype, bitmap.Width(), bitmap.Height(), step, options, drift);
}

TRenderFrame BeginRender(TGenotype& genotype, int pixelWidth, int pixelHeight, int step,
                         const TRenderOptions& options, const TNoiseDrift& drift) {
  if (step < 1) throw std::invalid_argument("The block size of a render must be at least 1");
  genotype.ResetValues();

  const double width = pixelWidth;
  const double height = pixelHeight;
  TRenderFrame frame;
  frame.Step = step;
  frame.Options = options;
  // Coordinates span 2 units across the image, so a pixel is 2 / width wide and half a block step
  // / width: 0.01 and 0.05 for 200 pixels and a step of 10.
  frame.ScaleX = static_cast<float>(2.0 / width);
  frame.ScaleY = static_cast<float>(2.0 / height);
  frame.InverseSqrt2 = static_cast<float>(1.0 / std::sqrt(2.0));
  frame.Aspect = static_cast<float>(width / height);
  frame.HalfBlockX = static_cast<float>(step / width);
  frame.HalfBlockY = static_cast<float>(step / height);
  // Only whole blocks count: 205 pixels at a step of 10 give 20 columns, and an image smaller than
  // one step gives none.
  frame.BlockColumns = pixelWidth / step;
  frame.BlockRows = pixelHeight / step;

  // Without this check the input list's own index error would be all the
  // user sees; a genotype read from a file can lack its inputs.
  if (genotype.InputNodes.Empty())
    throw EListError(Format("The genotype has no input nodes; these render options need %d",
                            InputCountFor(options)));
  // Changes the caller's genotype, whatever the flag was before, to match the constant 1 that
  // ComputeBlockInputs puts first.
  genotype.InputNodes[0]->IsBias = true;
  // The first connection's weight shifts the noise: a weight of 0.5 makes m 1.5, with offsets 5,
  // 150, 900 and 1050 and Z values 0, 150, 150 and 150.
  if (options.ModifyPerlin)
    frame.NoiseModifier = static_cast<float>(genotype.ConnectList[0]->Weight + 1.0);
  const double m = frame.NoiseModifier;
  frame.NoiseOffsets = {10 * (m - 1), 100 * m, 600 * m, 700 * m};
  frame.NoiseOffsetsY = frame.NoiseOffsets;
  frame.NoiseZ = {0.0f, static_cast<float>(100 * m), static_cast<float>(100 * m),
                  static_cast<float>(100 * m)};
  // Comes after the copy into NoiseOffsetsY, since a drift can move X and Y by different amounts.
  ApplyNoiseDrift(drift, frame);
  return frame;
}

// Counts the values ComputeBlockInputs writes, up to 1 + 3 + 4 = 8, so the two must change
// together. The three colour selectors are set separately and not counted.
int FedInputCount(const TRenderOptions& options) {
  return 1 + (options.Coords ? 3 : 0) + (options.PerlinNoise ? 4 : 0);
}

void ComputeNoiseSamples(const TRenderFrame& frame, const TNoise& noise, double x, double y,
                         double* samples) {
  for (int i = 0; i < 4; ++i)
    samples[i] = noise.Noise3D(NoiseCoordinate(frame, i, x), NoiseCoordinateY(frame, i, y),
                               frame.NoiseZ[static_cast<std::size_t>(i)]);
}

// The order is fixed: bias, x, y, distance, then four noise samples, with a switched-off group
// leaving no gap. With noise alone the samples start at index 1, not 4.
void ComputeBlockInputs(const TRenderFrame& frame, const TNoise& noise, int bx, int by,
                        TFedInputs& inputs) {
  const double x = BlockX(frame, bx);
  const double y = BlockY(frame, by);
  int count = 0;
  inputs[count++] = 1.0;
  if (frame.Options.Coords) {
    inputs[count++] = x;
    inputs[count++] = y;
    inputs[count++] = BlockDistance(frame, x, y);
  }
  if (frame.Options.PerlinNoise) ComputeNoiseSamples(frame, noise, x, y, inputs.data() + count);
}

std::uint8_t ChannelByte(double output) {
  return static_cast<std::uint8_t>(static_cast<double>(FoldToUnit(static_cast<float>(output))) *
                                   255.0);
}

double EvaluateThroughGenotype(TGenotype& genotype, const TFedInputs& inputs, int fedCount,
                               bool useColor, int colorPass) {
  genotype.ResetValues();
  for (int i = 0; i < fedCount; ++i) genotype.AddInputValue(inputs[static_cast<std::size_t>(i)]);
  if (useColor) {
    const int count = genotype.InputNodes.Count();
    const auto& selectors = ColorSelectors[static_cast<std::size_t>(colorPass)];
    // The selectors go into the last three input nodes, counted from the end: with 11 inputs,
    // selector 0 goes to node 10, 1 to 9 and 2 to 8.
    for (int i = 0; i < 3; ++i)
      genotype.SetInputValue(count - 1 - i, selectors[static_cast<std::size_t>(i)]);
  }
  genotype.Iterate(-1);
  if (genotype.OutputNodes.Empty())
    throw EListError("The genotype has no output node, so there is no value to draw");
  return genotype.GetOutputValue(0);
}

// Repeats the evaluation that RenderReference ends on, the last colour pass of the last row in the
// last column. The frame needs at least one block, which LeaveAsRendered checks before calling.
void EvaluateLastBlock(TGenotype& genotype, const TRenderFrame& frame, const TNoise& noise) {
  TFedInputs inputs{};
  ComputeBlockInputs(frame, noise, frame.BlockColumns - 1, frame.BlockRows - 1, inputs);
  EvaluateThroughGenotype(genotype, inputs, FedInputCount(frame.Options), frame.Options.UseColor,
                          ColorPassCount(frame.Options) - 1);
}

}  // namespace render_detail

using namespace render_detail;

// With colour, coordinates and noise all on, this is 8 + 3 = 11.
int InputCountFor(const TRenderOptions& options) {
  return FedInputCount(options) + (options.UseColor ? 3 : 0);
}

float FoldToUnit(float value) {
  // The loops below would never end on an infinity, and a NaN has no byte.
  if (!std::isfinite(value)) throw EConvertError("A network output is not a finite number");
  float v = value;
  while (std::fabs(v) > 100) v = v / 100;
  // Reflects and shifts the value into [-1, 1], after which the sign is dropped. 250 arrives as
  // 2.5, is reflected to -0.5 and returned as 0.5; -3.5 climbs by 2 to -1.5 and then 0.5.
  if (v > 1) v = 2 - v;
  while (v < -1) v = v + 2;
  return std::fabs(v);
}

void RenderGenotypeReference(TGenotype& genotype, TPixelBuffer& bitmap, int step,
                             const TNoise& noise, const TRenderOptions& options) {
  RenderReference(genotype, bitmap, step, noise, options, TNoiseDrift{});
}

void render_detail::RenderReference(TGenotype& genotype, TPixelBuffer& bitmap, int step,
                                    const TNoise& noise, const TRenderOptions& options,
                                    const TNoiseDrift& drift) {
  const TRenderFrame frame = BeginRender(genotype, bitmap, step, options, drift);
  const int fedCount = FedInputCount(options);
  const int passes = ColorPassCount(options);
  TFedInputs inputs{};
  std::uint8_t channels[3] = {0, 0, 0};
  // Both loops must end on the highest column and row, as EvaluateLastBlock reproduces that
  // evaluation.
  for (int bx = 0; bx < frame.BlockColumns; ++bx) {
    for (int by = 0; by < frame.BlockRows; ++by) {
      ComputeBlockInputs(frame, noise, bx, by, inputs);
      for (int pass = 0; pass < passes; ++pass)
        channels[pass] = ChannelByte(
            EvaluateThroughGenotype(genotype, inputs, fedCount, options.UseColor, pass));
      FillBlock(bitmap, step, bx, by, BlockColor(channels, options.UseColor));
    }
  }
}

void LeaveAsRendered(TGenotype& genotype, int width, int height, int step, const TNoise& noise,
                     const TRenderOptions& options) {
  // Runs even when no block fits, so the reset, the bias flag and the input check happen as in a
  // render; with no blocks there is no evaluation to repeat.
  const TRenderFrame frame = BeginRender(genotype, width, height, step, options);
  if (frame.BlockColumns <= 0 || frame.BlockRows <= 0) return;
  EvaluateLastBlock(genotype, frame, noise);
}
