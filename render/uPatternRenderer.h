// Turns a genotype's network into a picture: the network is evaluated once
// per square block of Step x Step pixels (three times in colour), at the
// block's centre, and the block is filled with the resulting colour.
#pragma once

#include <memory>

#include "Noise.h"
#include "uNeatClasses.h"
#include "uPixelBuffer.h"

// How far the noise samples are moved from where a still image takes them,
// in noise-lattice units: Z along the field's third axis, X and Y across the
// image (each octave the same distance on screen). Animations let the noise
// flow with it; all zero, the default, is the still image.
struct TNoiseDrift {
  double X = 0;
  double Y = 0;
  double Z = 0;
};

struct TRenderOptions {
  bool UseColor = false;
  bool Coords = true;
  bool PerlinNoise = false;
  bool ModifyPerlin = false;
};

// The number of input nodes an image genotype needs for these options.
int InputCountFor(const TRenderOptions& options);

// A triangle wave of period 2 with values in [0, 1]; magnitudes above 100
// are first divided by 100 until they are at most 100.
float FoldToUnit(float value);

// Draws the genotype into the bitmap at its current size. Compiles the
// network into flat arrays and evaluates many blocks at once on all render
// threads; pixels and the genotype's final state (node values, IsBias,
// InputCursor) are those RenderGenotypeReference gives, and so are its
// failures.
void RenderGenotype(TGenotype& genotype, TPixelBuffer& bitmap, int step, const TNoise& noise,
                    const TRenderOptions& options);
// The same with the noise samples moved by Drift; a zero drift draws exactly
// what the call above draws.
//
// Store, when given, keeps the noise samples (and the blocks' distances from
// the centre) of the render for the next one with the same noise inputs,
// whatever its size (the renderer's own cache keeps grid-sized ones only):
// the frames of an animation whose noise stays still share them. It holds
// five floats per block, 41 MB at 1920 x 1080.
struct TNoiseSampleStore {
  // The renderer's; opaque to everyone else.
  std::shared_ptr<const void> Field;
};
void RenderGenotypeWithNoiseDrift(TGenotype& genotype, TPixelBuffer& bitmap, int step,
                                  const TNoise& noise, const TRenderOptions& options,
                                  const TNoiseDrift& drift, TNoiseSampleStore* store = nullptr);

// The same picture through the genotype's own activation calls, one block
// after the other.
void RenderGenotypeReference(TGenotype& genotype, TPixelBuffer& bitmap, int step,
                             const TNoise& noise, const TRenderOptions& options);

// Leaves the genotype as RenderGenotype into a buffer of Width x Height
// leaves it (node values, IsBias, InputCursor, delay lines), without drawing:
// for a picture of these genes that is on screen already. Fails where the
// render's first steps or its last evaluation fail.
void LeaveAsRendered(TGenotype& genotype, int width, int height, int step, const TNoise& noise,
                     const TRenderOptions& options);

// How many threads RenderGenotype uses; starts at the number of cores.
// A count below 1 means the number of cores.
void SetRenderThreadCount(int count);
int RenderThreadCount();
