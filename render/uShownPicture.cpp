/*
 * Tells whether a pixel buffer still holds the picture a genotype would render to now. A key built
 * from the genotype is stored with a copy of the finished pixels, and a later query must match
 * both that key and those pixels.
 */
#include "uShownPicture.h"

#include "uPackedGenotypes.h"

std::optional<TPictureKey> TPictureKey::Of(TGenotype& genotype, const TRenderOptions& options,
                                           int width, int height) {
  if (genotype.InputNodes.Count() != InputCountFor(options)) return std::nullopt;
  genotype.InputNodes[0]->IsBias = true;
  TPictureKey key;
  key.FGenes = TPackedGenotypes::Raw({&genotype});
  key.FOptions = options;
  key.FActivationIterations = genotype.Population().ActivationIterations;
  key.FSinglePass = genotype.SinglePass;
  key.FWidth = width;
  key.FHeight = height;
  return key;
}

bool TPictureKey::operator==(const TPictureKey& other) const {
  // Compared field by field, so a new option that alters the picture must be added here too, or
  // two different pictures would count as equal.
  const auto sameOptions = [](const TRenderOptions& a, const TRenderOptions& b) {
    return a.UseColor == b.UseColor && a.Coords == b.Coords && a.PerlinNoise == b.PerlinNoise &&
           a.ModifyPerlin == b.ModifyPerlin;
  };
  // The plain values come first, so the gene strings are compared only when all else agrees.
  return FWidth == other.FWidth && FHeight == other.FHeight &&
         FActivationIterations == other.FActivationIterations && FSinglePass == other.FSinglePass &&
         sameOptions(FOptions, other.FOptions) && FGenes == other.FGenes;
}

void TShownPicture::Remember(const TPictureKey& key, const TPixelBuffer& pixels) {
  FKey = key;
  FPixels = pixels;
}

void TShownPicture::Forget() {
  FKey.reset();
  FPixels = TPixelBuffer();
}

bool TShownPicture::Shows(const TPictureKey& key, const TPixelBuffer& pixels) const {
  // With no key stored the answer is false, even for an empty buffer.
  return FKey && *FKey == key && FPixels == pixels;
}
