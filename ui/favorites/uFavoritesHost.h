// What the favourites browser needs of the window that opens it: the running
// population and how it is drawn, and the few things it may ask of it. The
// main window implements it; the tests give the browser a fake.
#pragma once

#include <string>

#include "Noise.h"
#include "uNeatClasses.h"
#include "uPatternRenderer.h"
#include "uPixelBuffer.h"

class QWidget;

class TFavoritesHost {
 public:
  virtual ~TFavoritesHost() = default;

  // The window the favourites windows are shown over.
  virtual QWidget& HostWindow() = 0;
  virtual TNEATPopulation& Population() = 0;
  virtual const TNoise& Noise() const = 0;
  // The options the population's images are drawn with.
  virtual const TRenderOptions& RenderOptions() const = 0;
  // Switches Use Color, Coords and Perlin Noise to those of Options, one
  // after the other, as the user would; each change starts the population
  // over for the new inputs, undrawn while the browser is open.
  virtual void SwitchInputs(const TRenderOptions& options) = 0;
  virtual void RedrawAllImages() = 0;
  // Asks for a file name and writes the image there, with its genes (the
  // network XML of uPictureGenes.h).
  virtual void SaveImage(const TPixelBuffer& bitmap, const std::string& genes) = 0;
};
