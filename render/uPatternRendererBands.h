// The block colours of a picture, a few block rows at a time: a picture too
// large to hold is drawn band by band, each band with the frame of the
// whole picture, so that every block gets the colour RenderGenotype gives it.
#pragma once

#include <cstdint>
#include <memory>

#include "Noise.h"
#include "uNeatClasses.h"
#include "uPatternRenderer.h"

class TBlockRowRenderer {
 public:
  // Prepares the frame of a Width x Height picture in blocks of Step x Step
  // pixels; fails as RenderGenotype does on a genotype that does not fit.
  // The genotype and the noise must outlive the renderer; the genotype's
  // node values are the renderer's to change.
  TBlockRowRenderer(TGenotype& genotype, int width, int height, int step, const TNoise& noise,
                    const TRenderOptions& options);
  ~TBlockRowRenderer();
  TBlockRowRenderer(const TBlockRowRenderer&) = delete;
  TBlockRowRenderer& operator=(const TBlockRowRenderer&) = delete;

  // Whole blocks only: pixels right of and below them belong to no block.
  int BlockColumns() const;
  int BlockRows() const;

  // Writes the colours of block rows First .. Last - 1 to Colors, row after
  // row, BlockColumns() colours each, on all render threads. The buffers the
  // threads work in are made by the first call and kept for the next.
  void Draw(int first, int last, std::uint32_t* colors);

 private:
  struct TState;
  std::unique_ptr<TState> FState;
};
