// The export's settings, its bands and the pipeline that renders the next
// band while the encoder writes the last one.
#include <algorithm>
#include <cerrno>
#include <future>
#include <optional>

#include "uImageExport.h"
#include "uImageExportEncoders.h"
#include "uNEATStrFunctions.h"
#include "uPatternRendererBands.h"
#include "uSafeFile.h"

using namespace export_detail;

namespace {

// About 16 MB of block colours per band, whatever the width and smoothing.
constexpr std::int64_t BlocksPerBand = std::int64_t{1} << 22;
// One Draw call covers about a quarter of a full-size band's blocks; DrawInTurns turns this number
// into whole block rows.
constexpr int BlocksPerTurn = 1 << 20;
// The BMP header stores the file size in 32 bits, so a larger total could not be written there.
constexpr std::uint64_t MaxBmpBytes = 0xFFFFFFFFu;
// Fills the pixels to the right of and below the last block the renderer has.
constexpr std::uint32_t Black = Color32(0, 0, 0);

std::string FormatName(TImageFileFormat format) {
  switch (format) {
    case TImageFileFormat::ifJPEG:
      return "JPEG";
    case TImageFileFormat::ifPNG:
      return "PNG";
    case TImageFileFormat::ifBMP:
      return "BMP";
  }
  return "?";
}

// An empty string means the side is fine; the other checks here use the same convention.
std::string SideProblem(const char* side, int value) {
  if (value >= 1 && value <= MaxExportSide) return {};
  return Format("The %s must be from 1 to %d pixels, not %d", side, MaxExportSide, value);
}

}  // namespace

// Returns the first problem found, or an empty string. The sides are checked first because the
// later sums rely on them being at least 1: a negative side would turn into a huge number when
// cast to unsigned.
std::string ExportSettingsProblem(const TImageExportSettings& settings) {
  if (std::string problem = SideProblem("width", settings.Width); !problem.empty()) return problem;
  if (std::string problem = SideProblem("height", settings.Height); !problem.empty())
    return problem;
  if (settings.Step < 1 || settings.Step > MaxExportSide)
    return Format("The block size must be from 1 to %d pixels, not %d", MaxExportSide,
                  settings.Step);
  if (settings.Supersample < 1 || settings.Supersample > MaxSupersample)
    return Format("Smoothing must be 1, 2, 3 or 4 samples per pixel side, not %d",
                  settings.Supersample);
  // RenderSmoothed counts on this: it takes the renderer's columns to be Width x Supersample,
  // which holds at step 1.
  if (settings.Supersample > 1 && settings.Step > 1)
    return "Smoothing needs blocks of one pixel: a larger block has no edge inside a pixel";
  if (settings.Format == TImageFileFormat::ifJPEG) {
    if (settings.JpegQuality < 1 || settings.JpegQuality > 100)
      return Format("The JPEG quality must be from 1 to 100, not %d", settings.JpegQuality);
    if (settings.Width > MaxJpegSide || settings.Height > MaxJpegSide)
      return Format("A JPEG picture is at most %d pixels a side; choose PNG for %d x %d",
                    MaxJpegSide, settings.Width, settings.Height);
  }
  if (settings.Format == TImageFileFormat::ifBMP) {
    // Four bytes a pixel plus 14 + 40 bytes of headers, summed in 64 bits. A 40000 x 30000 picture
    // needs 4,800,000,054 bytes; in 32 bits that would wrap to 505,032,758 and pass the test.
    const std::uint64_t bytes = std::uint64_t{4} * static_cast<std::uint64_t>(settings.Width) *
                                    static_cast<std::uint64_t>(settings.Height) +
                                54;
    if (bytes > MaxBmpBytes)
      return Format("A BMP file holds at most 4 GB; %d x %d needs %.1f GB, choose PNG or JPEG",
                    settings.Width, settings.Height, static_cast<double>(bytes) / 1e9);
  }
  return {};
}

std::string ExportExtensionOf(TImageFileFormat format) {
  switch (format) {
    case TImageFileFormat::ifJPEG:
      return ".jpg";
    case TImageFileFormat::ifPNG:
      return ".png";
    case TImageFileFormat::ifBMP:
      return ".bmp";
  }
  return {};
}

// Compares the format the name stands for with the one chosen, so that a file does not carry the
// ending of another format. Empty means they agree.
std::string ExportNameProblem(const std::string& fileName, TImageFileFormat format) {
  const TImageFileFormat named = ImageFileFormatFor(fileName);
  if (named == format) return {};
  return Format("The name \"%s\" is one for a %s file, but the format is %s: end it in %s",
                fileName, FormatName(named), FormatName(format), ExportExtensionOf(format));
}

// The block rows a band needs come from the renderer; with smoothing, a
// picture of Supersample times the size in each direction is drawn at step 1
// and each pixel is the rounded mean of its Supersample x Supersample blocks.
struct TPictureBands::TState {
  TImageExportSettings Settings;
  TBlockRowRenderer Renderer;
  int RowsPerBand = 1;
  // Block colours of the band in hand, when they cannot go straight into the pixels. Each call
  // that needs it resizes and overwrites this one buffer, so two renders of the same object must
  // not overlap.
  std::vector<std::uint32_t> Colors;

  // Needs settings that have passed ExportSettingsProblem: a width of zero would divide by zero
  // below, and a height of zero would leave the clamp without a valid range.
  TState(TGenotype& genotype, const TNoise& noise, const TRenderOptions& options,
         const TImageExportSettings& settings)
      : Settings(settings),
        Renderer(genotype, settings.Width * settings.Supersample,
                 settings.Height * settings.Supersample, settings.Step, noise, options) {
    const std::int64_t k = settings.Supersample;
    // A positive setting wins; otherwise the band is sized by its samples. At width 4000 that
    // gives 4194304 / 4000 = 1048 rows without smoothing, and 4194304 / 64000 = 65 rows with 4
    // samples a side.
    const std::int64_t rows = settings.RowsPerBand > 0
                                  ? settings.RowsPerBand
                                  : BlocksPerBand / (std::int64_t{settings.Width} * k * k);
    // At least one row, since BandCount divides by this, and no more rows than the picture has.
    RowsPerBand = static_cast<int>(std::clamp<std::int64_t>(rows, 1, settings.Height));
  }

  // Renders from several threads take turns on the render threads: short
  // turns let the windows' own renders through while an export runs.
  void DrawInTurns(int first, int last, std::uint32_t* colors) {
    const int columns = Renderer.BlockColumns();
    // Guards the division below. RenderBlocks then covers no pixels with blocks and paints its
    // rows black.
    if (columns <= 0) return;
    // With 16000 columns a turn is 65 block rows; a row wider than a whole turn still goes out one
    // at a time.
    const int rowsPerTurn = std::max(1, BlocksPerTurn / columns);
    for (int row = first; row < last; row += rowsPerTurn)
      Renderer.Draw(row, std::min(last, row + rowsPerTurn),
                    colors + static_cast<std::size_t>(row - first) * columns);
  }

  // Fills pixel rows firstRow up to, but not including, lastRow. A band edge may cut through a
  // block row, which both bands then draw. With step 8, rows 100 to 199 need block rows 12 to 24,
  // and block row 12 (pixel rows 96 to 103) also belongs to the band above.
  void RenderBlocks(int firstRow, int lastRow, std::uint32_t* pixels) {
    const int step = Settings.Step;
    const int width = Settings.Width;
    const int columns = Renderer.BlockColumns();
    // A block of one pixel is its pixel: the colours go straight into the
    // band.
    if (step == 1) {
      DrawInTurns(firstRow, lastRow, pixels);
      return;
    }
    // Both ends are held to the rows the renderer has, so a band lying wholly below the last block
    // gets an empty range, not a negative one.
    const int firstBlockRow = std::min(firstRow / step, Renderer.BlockRows());
    const int lastBlockRow = std::min((lastRow - 1) / step + 1, Renderer.BlockRows());
    Colors.resize(static_cast<std::size_t>(lastBlockRow - firstBlockRow) *
                  static_cast<std::size_t>(columns));
    DrawInTurns(firstBlockRow, lastBlockRow, Colors.data());
    for (int y = firstRow; y < lastRow; ++y) {
      std::uint32_t* row = pixels + static_cast<std::size_t>(y - firstRow) * width;
      const int blockRow = y / step;
      // Below the last block row there is no colour to copy.
      if (blockRow >= lastBlockRow) {
        std::fill_n(row, width, Black);
        continue;
      }
      const std::uint32_t* colors =
          Colors.data() + static_cast<std::size_t>(blockRow - firstBlockRow) * columns;
      // Twelve columns of step 8 cover 96 pixels; in a picture 100 wide, the last 4 of each row
      // become black.
      const int covered = columns * step;
      if (step == 1)
        std::copy_n(colors, covered, row);
      else
        for (int x = 0; x < covered; ++x) row[x] = colors[x / step];
      std::fill(row + covered, row + width, Black);
    }
  }

  // Draws k sample rows for each pixel row, then averages squares of k x k. With k = 2, the pixel
  // at column 3 of row 10 is the mean of sample columns 6 and 7 in sample rows 20 and 21.
  void RenderSmoothed(int firstRow, int lastRow, std::uint32_t* pixels) {
    const int k = Settings.Supersample;
    const int width = Settings.Width;
    const std::size_t columns = static_cast<std::size_t>(Renderer.BlockColumns());
    Colors.resize(static_cast<std::size_t>(lastRow - firstRow) * k * columns);
    DrawInTurns(firstRow * k, lastRow * k, Colors.data());
    const unsigned samples = static_cast<unsigned>(k * k);
    for (int y = firstRow; y < lastRow; ++y) {
      const std::uint32_t* top =
          Colors.data() + static_cast<std::size_t>(y - firstRow) * k * columns;
      std::uint32_t* row = pixels + static_cast<std::size_t>(y - firstRow) * width;
      for (int x = 0; x < width; ++x) {
        unsigned red = 0, green = 0, blue = 0;
        for (int j = 0; j < k; ++j) {
          const std::uint32_t* sample = top + j * columns + static_cast<std::size_t>(x) * k;
          for (int i = 0; i < k; ++i) {
            red += RedOf(sample[i]);
            green += GreenOf(sample[i]);
            blue += BlueOf(sample[i]);
          }
        }
        // Adding half the count before dividing rounds to the nearest value: reds of 10, 11, 11
        // and 11 sum to 43, and (43 + 2) / 4 gives 11 where plain division gives 10. A mean of
        // bytes stays within 255, so the casts lose nothing.
        row[x] = Color32(static_cast<std::uint8_t>((red + samples / 2) / samples),
                         static_cast<std::uint8_t>((green + samples / 2) / samples),
                         static_cast<std::uint8_t>((blue + samples / 2) / samples));
      }
    }
  }
};

namespace {

// Hands its argument back so that the check can sit in an initializer list and throw before TState
// builds the renderer or divides by the width.
const TImageExportSettings& CheckedSettings(const TImageExportSettings& settings) {
  if (std::string problem = ExportSettingsProblem(settings); !problem.empty())
    throw EImageExportError(problem);
  return settings;
}

}  // namespace

TPictureBands::TPictureBands(TGenotype& genotype, const TNoise& noise,
                             const TRenderOptions& options, const TImageExportSettings& settings)
    : FState(std::make_unique<TState>(genotype, noise, options, CheckedSettings(settings))) {}

// Defined here, where TState is a complete type, as the unique_ptr needs that to delete it.
TPictureBands::~TPictureBands() = default;

// Rounds up: 1000 rows in bands of 300 make 4 bands.
int TPictureBands::BandCount() const {
  return (FState->Settings.Height + FState->RowsPerBand - 1) / FState->RowsPerBand;
}

// The range check here also serves RowCountOf and Render, which both go through this method.
int TPictureBands::FirstRowOf(int band) const {
  if (band < 0 || band >= BandCount())
    throw EListError(Format("There is no band %d of %d", band, BandCount()));
  return band * FState->RowsPerBand;
}

// The last band may be shorter: with 1000 rows in bands of 300, band 3 starts at row 900 and has
// 100.
int TPictureBands::RowCountOf(int band) const {
  return std::min(FState->RowsPerBand, FState->Settings.Height - FirstRowOf(band));
}

int TPictureBands::Width() const {
  return FState->Settings.Width;
}

int TPictureBands::Height() const {
  return FState->Settings.Height;
}

// Resizes pixels to exactly this band, rows from the top down without gaps. Calls must follow one
// another, even from different threads, because they share the state's Colors.
void TPictureBands::Render(int band, std::vector<std::uint32_t>& pixels) {
  const int first = FirstRowOf(band);
  const int last = first + RowCountOf(band);
  pixels.resize(static_cast<std::size_t>(last - first) * static_cast<std::size_t>(Width()));
  if (FState->Settings.Supersample == 1)
    FState->RenderBlocks(first, last, pixels.data());
  else
    FState->RenderSmoothed(first, last, pixels.data());
}

namespace {

// Creating an encoder may already write headers or flush the writer, and the encoders keep hold of
// it or its descriptor, so the writer must outlive the encoder.
std::unique_ptr<TBandEncoder> MakeEncoder(TDescriptorWriter& writer,
                                          const TImageExportSettings& settings) {
  switch (settings.Format) {
    case TImageFileFormat::ifJPEG:
      return MakeJpegEncoder(writer, settings.Width, settings.Height, settings.JpegQuality,
                             settings.Genes);
    case TImageFileFormat::ifPNG:
      return settings.SingleStreamPng
                 ? MakeSingleStreamPngEncoder(writer, settings.Width, settings.Height,
                                              settings.Genes)
                 : MakePngEncoder(writer, settings.Width, settings.Height, settings.Genes);
    case TImageFileFormat::ifBMP:
      return MakeBmpEncoder(writer, settings.Width, settings.Height);
  }
  throw EImageExportError("Unknown image format");
}

// A null pointer means the export cannot be cancelled.
void StopIfCancelled(const std::atomic<bool>* cancel) {
  if (cancel != nullptr && cancel->load()) throw EImageExportCancelled();
}

// Rows of a band in the order the encoder wants them.
const std::uint32_t* OrderedRows(const std::vector<std::uint32_t>& pixels, int rows, int width,
                                 bool bottomUp, std::vector<std::uint32_t>& reversed) {
  // Top-down encoders read the band in place; otherwise the result points into reversed and holds
  // until the next call refills it.
  if (!bottomUp) return pixels.data();
  reversed.resize(pixels.size());
  for (int y = 0; y < rows; ++y)
    std::copy_n(pixels.data() + static_cast<std::size_t>(y) * width, width,
                reversed.data() + static_cast<std::size_t>(rows - 1 - y) * width);
  return reversed.data();
}

// While the encoder writes band i, band i + 1 is rendered on another thread.
void RunExport(int descriptor, TPictureBands& bands, const TImageExportSettings& settings,
               const TExportProgress& progress, const std::atomic<bool>* cancel) {
  TDescriptorWriter writer(descriptor);
  const std::unique_ptr<TBandEncoder> encoder = MakeEncoder(writer, settings);
  const int count = bands.BandCount();
  const bool bottomUp = encoder->BottomUp();
  // With 4 bands, a bottom-up encoder gets bands 3, 2, 1, 0. OrderedRows flips the rows inside
  // each, so the whole picture comes out from the last row to the first.
  auto bandAt = [&](int index) { return bottomUp ? count - 1 - index : index; };
  // The two swap roles by the parity of index: while band 1 is written from buffers[1], band 2 is
  // rendered into buffers[0].
  std::vector<std::uint32_t> buffers[2];
  std::vector<std::uint32_t> reversed;
  StopIfCancelled(cancel);
  bands.Render(bandAt(0), buffers[0]);
  for (int index = 0; index < count; ++index) {
    StopIfCancelled(cancel);
    // Declared inside the loop on purpose: the destructor of a future from std::async waits for
    // its task. If WriteBand throws, the render has thus ended before the buffers it fills are
    // destroyed.
    std::future<void> next;
    if (index + 1 < count)
      next = std::async(std::launch::async,
                        [&, index] { bands.Render(bandAt(index + 1), buffers[(index + 1) % 2]); });
    const int band = bandAt(index);
    const std::vector<std::uint32_t>& pixels = buffers[index % 2];
    encoder->WriteBand(
        OrderedRows(pixels, bands.RowCountOf(band), bands.Width(), bottomUp, reversed),
        bands.RowCountOf(band));
    // Waits for the render and rethrows its exception here. This must come before the next round,
    // which reads that buffer and starts another render on the same bands.
    if (next.valid()) next.get();
    // Called on the exporting thread; it reaches 1 before the encoder has finished the file.
    if (progress) progress(static_cast<double>(index + 1) / count);
  }
  // The last point at which a cancel is noticed.
  StopIfCancelled(cancel);
  // Finish may still put closing bytes into the writer, so the flush has to follow it.
  encoder->Finish();
  writer.Flush();
}

}  // namespace

// Name and settings are checked before WriteFileSafely is called, so a bad request does not touch
// the file. Inside it, the callback turns exceptions into error codes and keeps the details in the
// locals below; the handler at the end throws the matching exception again.
void ExportImage(TGenotype& genotype, const TNoise& noise, const TRenderOptions& options,
                 const TImageExportSettings& settings, const std::string& fileName,
                 const TExportProgress& progress, const std::atomic<bool>* cancel) {
  if (std::string problem = ExportNameProblem(fileName, settings.Format); !problem.empty())
    throw EImageExportError(problem);
  TPictureBands bands(genotype, noise, options, settings);
  std::string reason;
  bool cancelled = false;
  std::exception_ptr failure;
  try {
    WriteFileSafely(fileName, [&](int descriptor) -> int {
      try {
        RunExport(descriptor, bands, settings, progress, cancel);
        return 0;
      } catch (const EEncoderFailure& error) {
        reason = error.what();
        // Encoder failures without a system error, such as one from zlib, carry 0, which would be
        // returned as success.
        return error.Error != 0 ? error.Error : EIO;
      } catch (const EImageExportCancelled&) {
        cancelled = true;
        return ECANCELED;
      } catch (...) {
        // Anything else, such as an exception from the renderer, is kept whole so that the caller
        // receives its original type.
        failure = std::current_exception();
        return EIO;
      }
    });
  } catch (const ESafeFileError& error) {
    // A cancel is reported as such and an unexpected exception as itself; the rest become
    // EImageExportError, with the encoder's own reason preferred over the file error's text.
    if (cancelled) throw EImageExportCancelled();
    if (failure) std::rethrow_exception(failure);
    throw EImageExportError(Format("Cannot write the image file \"%s\": %s", fileName,
                                   reason.empty() ? std::string(error.what()) : reason));
  }
}
