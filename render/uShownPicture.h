// Which picture a view shows, so that a redraw can leave alone a view whose
// picture would not change: a locked image, or one that is the same after a
// step back or forward through the history.
#pragma once

#include <optional>
#include <string>

#include "uNeatClasses.h"
#include "uPatternRenderer.h"
#include "uPixelBuffer.h"

// What fixes the pixels a genotype renders to: its genes as they are now
// (packed as the history packs them), the render options, its population's
// activation iterations, whether it is computed in one pass in depth order
// and the pixel size. With one noise field, genotypes
// of equal keys render to byte-identical pixels, whichever objects hold them.
class TPictureKey {
 public:
  // Taken from the genes, never from the object: a weight edited in place
  // gives another key. Makes the first input the bias first, as every render
  // does, so that a genotype drawn before and its copy not yet drawn have the
  // same key. None when the picture depends on more than the genes: the
  // renderer leaves inputs that these options do not feed as they were.
  static std::optional<TPictureKey> Of(TGenotype& genotype, const TRenderOptions& options,
                                       int width, int height);

  bool operator==(const TPictureKey& other) const;

 private:
  std::string FGenes;
  TRenderOptions FOptions;
  int FActivationIterations = 0;
  bool FSinglePass = false;
  int FWidth = 0;
  int FHeight = 0;
};

// The picture a pixel buffer was last drawn to in full, with the pixels it
// had then: a buffer changed since (a coarse pass begun, a preview drawn over
// it, any other writer) no longer shows that picture.
class TShownPicture {
 public:
  void Remember(const TPictureKey& key, const TPixelBuffer& pixels);
  void Forget();
  // Whether Pixels are still, unchanged, the picture of Key.
  bool Shows(const TPictureKey& key, const TPixelBuffer& pixels) const;

 private:
  std::optional<TPictureKey> FKey;
  TPixelBuffer FPixels;
};
