// Exporting a genotype's picture at any size: the picture is rendered in
// bands of rows with the frame of the whole picture and each band is encoded
// as soon as it is drawn, so memory stays within a few bands however large
// the picture. The file goes through the safe-file writer: a cancelled or
// failed export leaves no file under the name.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Noise.h"
#include "uImageFiles.h"
#include "uNeatClasses.h"
#include "uPatternRenderer.h"

inline constexpr int MaxExportSide = 65535;
inline constexpr int MaxSupersample = 4;
inline constexpr int MaxJpegSide = 65500;  // libjpeg's own limit
inline constexpr int DefaultJpegQuality = 90;

struct TImageExportSettings {
  int Width = 1600;
  int Height = 1200;
  // Block size in pixels, as for RenderGenotype.
  int Step = 1;
  // Smoothing: the network is evaluated at Supersample x Supersample
  // sub-pixel centres of each pixel and their colours are averaged.
  int Supersample = 1;
  TImageFileFormat Format = TImageFileFormat::ifPNG;
  int JpegQuality = DefaultJpegQuality;
  // Rows rendered at a time; 0 chooses bands of about 16 MB of blocks.
  int RowsPerBand = 0;
  // PNG in one deflate stream through libpng, row by row: the very bytes
  // SaveImage writes, where the parallel streams would differ. Slower.
  bool SingleStreamPng = false;
  // The picture's genes (the network XML of store/uPictureGenes.h), written
  // into a PNG or JPEG file as SaveImage writes them; empty for none. BMP
  // has no place for them.
  std::string Genes;
};

// Bad settings, a name that does not fit the format, or a file that could
// not be written; the text says which and why.
class EImageExportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The export was cancelled; no file was left under the name.
class EImageExportCancelled : public std::runtime_error {
 public:
  EImageExportCancelled() : std::runtime_error("The export was cancelled") {}
};

// What is wrong with the settings, in words for the user; empty when
// nothing is.
std::string ExportSettingsProblem(const TImageExportSettings& settings);

// What is wrong with the file name for the format (its extension names
// another format); empty when nothing is.
std::string ExportNameProblem(const std::string& fileName, TImageFileFormat format);

// The extension a new file of the format gets, dot included.
std::string ExportExtensionOf(TImageFileFormat format);

// The picture's pixels, a band of rows at a time. With Supersample 1 they
// are those RenderGenotype draws into a picture of that size cleared to
// opaque black first.
class TPictureBands {
 public:
  // Throws EImageExportError on bad settings; the genotype and the noise
  // must outlive the bands.
  TPictureBands(TGenotype& genotype, const TNoise& noise, const TRenderOptions& options,
                const TImageExportSettings& settings);
  ~TPictureBands();
  TPictureBands(const TPictureBands&) = delete;
  TPictureBands& operator=(const TPictureBands&) = delete;

  int BandCount() const;
  int FirstRowOf(int band) const;
  int RowCountOf(int band) const;
  // Sets Pixels to the rows of the band, Width() each, in TPixelBuffer's
  // layout. Not to be called from two threads at once.
  void Render(int band, std::vector<std::uint32_t>& pixels);
  int Width() const;
  int Height() const;

 private:
  struct TState;
  std::unique_ptr<TState> FState;
};

// The fraction of the export done, from 0 to 1; called on the exporting
// thread.
using TExportProgress = std::function<void(double fraction)>;

// Renders and writes the picture to FileName in the settings' format. Cancel,
// when given, is looked at between bands: once set, the export stops with
// EImageExportCancelled. Failures throw EImageExportError; the genotype's
// errors (RenderGenotype's) pass through. Either way no file is left under
// the name (a previous file there stays as it was).
void ExportImage(TGenotype& genotype, const TNoise& noise, const TRenderOptions& options,
                 const TImageExportSettings& settings, const std::string& fileName,
                 const TExportProgress& progress = {}, const std::atomic<bool>* cancel = nullptr);
