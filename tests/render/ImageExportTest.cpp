// Exports at any size: the bands give the whole picture's pixels, smoothing
// averages sub-pixel samples, every format decodes back to the bands (PNG's
// joined parallel streams through libpng and ImageMagick), BMP and JPEG are
// byte for byte what SaveImage writes, and a cancelled, failed or refused
// export leaves no file.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "uGenotypeText.h"
#include "uImageExport.h"
#include "uImageExportQueue.h"
#include "uRandomImageGenotype.h"
#include "uWaitLimit.h"

namespace {

namespace fs = std::filesystem;

// Draws pictures of random networks in two ways and compares them: whole through RenderGenotype,
// and in bands through TPictureBands or a complete export. Genotype builds the same network again
// from the same options and seed, so the two ways need not share one object. Each test has its own
// temporary folder, and listing it shows what an export left behind. The parameterised suites add
// a table of cases to the same fixture. The last test runs several exports through the queue and
// steers them from its callbacks.
constexpr TRenderOptions Grey{false, true, false, false};
constexpr TRenderOptions ColorNoise{true, true, true, false};
constexpr TRenderOptions GreyNoiseOnly{false, false, true, false};
constexpr TRenderOptions ModifiedNoise{false, true, true, true};

class ImageExportTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterAllTransferFunctions(); }

  TTestPopulation Population;
  // The whole picture and the export must draw from this same noise, or their pixels could not be
  // compared.
  TNoise Noise{1024};
  fs::path Folder;

  void SetUp() override {
    Population.ActivationIterations = 4;
    // mkdtemp writes the unique name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/visaro-export-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Folder = pattern;
  }
  void TearDown() override {
    // The thread count belongs to the process, not to the fixture. Resetting it here also covers a
    // test that left early through a failed ASSERT.
    SetRenderThreadCount(0);
    fs::remove_all(Folder);
  }

  // The input count must fit the options the network is drawn with, so a caller has to pass the
  // same options here and to the renderer.
  std::unique_ptr<TGenotype> Genotype(const TRenderOptions& options, std::uint32_t seed) {
    TRandomNetworkShape shape;
    shape.InputCount = InputCountFor(options);
    shape.HiddenCount = 4;
    shape.LinkCount = 30;
    return RandomImageGenotype(Population, seed, shape);
  }

  std::string PathOf(const std::string& name) const { return (Folder / name).string(); }

  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Folder))
      names.push_back(entry.path().filename());
    return names;
  }

  // A file that cannot be opened gives an empty vector, not an error.
  static std::vector<unsigned char> Bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  // The picture as the program draws it whole: cleared to black, then drawn.
  TPixelBuffer WholePicture(const TRenderOptions& options, std::uint32_t seed, int width,
                            int height, int step) {
    TPixelBuffer bitmap(width, height);
    // A step that does not divide the size leaves a strip over: 38 rows in blocks of 5 are 7 block
    // rows and 3 rows more. Clearing gives such pixels a known value whether or not they are
    // drawn.
    bitmap.Clear(Color32(0, 0, 0));
    RenderGenotype(*Genotype(options, seed), bitmap, step, Noise, options);
    return bitmap;
  }

  TPixelBuffer BandedPicture(const TRenderOptions& options, std::uint32_t seed,
                             const TImageExportSettings& settings) {
    // Held in a local rather than passed as a temporary, so that the genotype lives as long as the
    // bands made from it.
    auto genotype = Genotype(options, seed);
    TPictureBands bands(*genotype, Noise, options, settings);
    TPixelBuffer bitmap(settings.Width, settings.Height);
    std::vector<std::uint32_t> pixels;
    // Out of order, as BMP asks for them: a band must not depend on the last.
    for (int band = bands.BandCount() - 1; band >= 0; --band) {
      bands.Render(band, pixels);
      // One copy places a whole band, which counts on the buffer's rows lying one after the other
      // without gaps. Render must size the vector to the rows the band really has: 47 rows in
      // bands of 7 end in a band of 5, and a full 7 there would run past the buffer.
      std::copy(pixels.begin(), pixels.end(), bitmap.ScanLine(bands.FirstRowOf(band)));
    }
    return bitmap;
  }
};

struct TBandCase {
  const char* Name;
  TRenderOptions Options;
  int Width;
  int Height;
  int Step;
  int RowsPerBand;
};

// Several heights are no multiple of the band height, so that the last band is short. With blocks
// of 3 and bands of 4 rows, the first band ends after row 3, inside the block row of rows 3 to 5,
// and the second must carry on with the same blocks. A band height of 0 asks for no particular
// one.
const TBandCase BandCases[] = {
    {"GreyOneRowBands", Grey, 37, 23, 1, 1},
    {"ColorNoiseUnevenBands", ColorNoise, 61, 47, 1, 7},
    // Bands that end inside a block row, and rows below the last block.
    {"Step3BandsSplitBlocks", ColorNoise, 41, 29, 3, 4},
    {"Step8NarrowerThanABlock", Grey, 7, 30, 8, 5},
    {"Step5RowsBelowTheLastBlock", ModifiedNoise, 52, 38, 5, 6},
    {"NoiseOnlyOneBand", GreyNoiseOnly, 40, 40, 2, 0},
    {"WideAspect", ColorNoise, 160, 20, 1, 3},
    {"TallAspect", Grey, 20, 160, 1, 9},
};

class BandedPictureTest : public ImageExportTest,
                          public ::testing::WithParamInterface<TBandCase> {};

TEST_P(BandedPictureTest, BandsGiveTheWholePicturesPixels) {
  const TBandCase& c = GetParam();
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    // Seeds 1 to 6 run with 2, 3, 1, 2, 3 and 1 threads, so each count meets two different
    // networks.
    SetRenderThreadCount(1 + static_cast<int>(seed % 3));
    TImageExportSettings settings;
    settings.Width = c.Width;
    settings.Height = c.Height;
    settings.Step = c.Step;
    settings.RowsPerBand = c.RowsPerBand;
    const TPixelBuffer whole = WholePicture(c.Options, seed, c.Width, c.Height, c.Step);
    ASSERT_TRUE(BandedPicture(c.Options, seed, settings) == whole) << "seed " << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BandedPictureTest, ::testing::ValuesIn(BandCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.Name); });

// The mean of each K x K square of the picture drawn K times larger.
TPixelBuffer MeanOfSquares(const TPixelBuffer& large, int k) {
  // The division drops a remainder, so the large picture should be an exact multiple of k on both
  // sides, as the caller makes it.
  TPixelBuffer small(large.Width() / k, large.Height() / k);
  const int samples = k * k;
  for (int y = 0; y < small.Height(); ++y)
    for (int x = 0; x < small.Width(); ++x) {
      int sums[3] = {0, 0, 0};
      for (int j = 0; j < k; ++j)
        for (int i = 0; i < k; ++i) {
          const std::uint32_t color = large.Pixel(x * k + i, y * k + j);
          sums[0] += RedOf(color);
          sums[1] += GreenOf(color);
          sums[2] += BlueOf(color);
        }
      // Adding half the sample count before dividing rounds to the nearest value, halves upwards.
      // With k = 2 a sum of 10 gives (10 + 2) / 4 = 3, where plain division would give 2. Four
      // samples of 255 give 1022 / 4 = 255, so the result still fits a byte. The exporter has to
      // round in the same way, as the comparison is exact.
      small.SetPixel(x, y,
                     Color32(static_cast<std::uint8_t>((sums[0] + samples / 2) / samples),
                             static_cast<std::uint8_t>((sums[1] + samples / 2) / samples),
                             static_cast<std::uint8_t>((sums[2] + samples / 2) / samples)));
    }
  return small;
}

TEST_F(ImageExportTest, SmoothingAveragesTheSubPixelSamples) {
  for (int k = 2; k <= MaxSupersample; ++k) {
    TImageExportSettings settings;
    settings.Width = 45;
    settings.Height = 26;
    settings.Supersample = k;
    settings.RowsPerBand = 4;
    const TPixelBuffer smoothed = BandedPicture(ColorNoise, 3, settings);
    // Drawing k times larger with a step of 1 puts one pixel on each sub-pixel sample: at k = 3
    // the 45 x 26 picture is averaged from 135 x 78.
    EXPECT_TRUE(smoothed == MeanOfSquares(WholePicture(ColorNoise, 3, 45 * k, 26 * k, 1), k))
        << k << "x";
    // Smoothing that changed nothing would test nothing.
    EXPECT_FALSE(smoothed == WholePicture(ColorNoise, 3, 45, 26, 1)) << k << "x";
  }
}

struct TDecodedPng {
  int Width = 0;
  int Height = 0;
  std::vector<unsigned char> Rgb;
  std::string Error;
};

// Uses libpng's simplified interface, which releases its own state when either call fails and
// after a finished read, so no path needs a cleanup. Callers must look at Error first: after a
// failed read the size is set and Rgb is allocated, but the pixels mean nothing.
TDecodedPng ReadPng(const std::string& path) {
  TDecodedPng image;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    image.Error = png.message;
    return image;
  }
  // Must stand between the two calls: the first fills in the file's own format, and the buffer
  // size and the second call go by the one set here.
  png.format = PNG_FORMAT_RGB;
  image.Width = static_cast<int>(png.width);
  image.Height = static_cast<int>(png.height);
  // Three bytes a pixel with no padding between rows, 4500 bytes for 50 x 30. That is the layout
  // RgbOf builds, so the two vectors can be compared directly.
  image.Rgb.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image.Rgb.data(), 0, nullptr))
    image.Error = png.message;
  return image;
}

std::vector<unsigned char> RgbOf(const TPixelBuffer& bitmap) {
  std::vector<unsigned char> rgb;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) {
      const std::uint32_t color = bitmap.Pixel(x, y);
      rgb.insert(rgb.end(), {RedOf(color), GreenOf(color), BlueOf(color)});
    }
  return rgb;
}

// The exit status is dropped, and a pipe that cannot be opened gives the same empty text as a
// silent command. Callers therefore have to compare with text that the command must print.
std::string CommandOutput(const std::string& command) {
  std::string output;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  pclose(pipe);
  return output;
}

struct TPngCase {
  const char* Name;
  int Width;
  int Height;
  int Threads;
  int RowsPerBand;
};

// Tall enough for many compressed slices, and with one or two threads for
// several flushes of joined streams.
const TPngCase PngCases[] = {
    {"OnePixel", 1, 1, 4, 0},
    {"OneSlice", 50, 30, 4, 0},
    {"ManySlicesOneThread", 400, 1300, 1, 100},
    {"ManySlicesTwoThreads", 300, 2100, 2, 0},
    {"ManyThreadsBandsOfOneRow", 200, 900, 8, 1},
};

class PngExportTest : public ImageExportTest, public ::testing::WithParamInterface<TPngCase> {};

TEST_P(PngExportTest, LibpngAndImageMagickReadThePicture) {
  const TPngCase& c = GetParam();
  SetRenderThreadCount(c.Threads);
  // Format keeps its default. An export whose name and format disagree is refused, so this test
  // needs that default to be PNG.
  TImageExportSettings settings;
  settings.Width = c.Width;
  settings.Height = c.Height;
  settings.RowsPerBand = c.RowsPerBand;
  const std::string path = PathOf("picture.png");
  ExportImage(*Genotype(ColorNoise, 5), Noise, ColorNoise, settings, path);
  const TDecodedPng decoded = ReadPng(path);
  // Stops here on a decoding error, before the size and pixels of a failed read are compared.
  ASSERT_EQ(decoded.Error, "");
  EXPECT_EQ(decoded.Width, c.Width);
  EXPECT_EQ(decoded.Height, c.Height);
  EXPECT_TRUE(decoded.Rgb == RgbOf(WholePicture(ColorNoise, 5, c.Width, c.Height, 1)));
  // With -regard-warnings ImageMagick treats a warning as an error, and 2>&1 brings its messages
  // into the output. A file that is readable but odd then fails the comparison with, for example,
  // "PNG 50x30".
  EXPECT_EQ(CommandOutput("identify -regard-warnings -format '%m %wx%h' '" + path + "' 2>&1"),
            "PNG " + std::to_string(c.Width) + "x" + std::to_string(c.Height));
}

INSTANTIATE_TEST_SUITE_P(Sizes, PngExportTest, ::testing::ValuesIn(PngCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.Name); });

// The compressed slices follow the bands, not the threads: the same picture
// gives the same file on any number of cores.
TEST_F(ImageExportTest, PngBytesDoNotDependOnTheThreadCount) {
  // Slices of 29 rows at this width; bands of 90.
  TImageExportSettings settings;
  settings.Width = 3000;
  settings.Height = 400;
  // Nothing divides evenly: 400 rows are four bands of 90 and one of 40, and 90 rows are three
  // slices of 29 with 3 rows over.
  settings.RowsPerBand = 90;
  std::vector<unsigned char> first;
  for (const int threads : {1, 2, 5, 8}) {
    SetRenderThreadCount(threads);
    // The same name each time, so every export replaces the one before; the first file's bytes are
    // kept in memory for the comparison.
    const std::string path = PathOf("threads.png");
    ExportImage(*Genotype(ColorNoise, 5), Noise, ColorNoise, settings, path);
    if (first.empty())
      first = Bytes(path);
    else
      EXPECT_TRUE(Bytes(path) == first) << threads << " threads";
  }
  SetRenderThreadCount(0);
  // If the files could not be read, first would stay empty and the loop would never have compared
  // anything.
  EXPECT_FALSE(first.empty());
}

struct TSameBytesCase {
  const char* Name;
  const char* FileName;
  TImageFileFormat Format;
  TRenderOptions Options;
  int Width;
  int Height;
  int Step;
  int RowsPerBand;
};

const TSameBytesCase SameBytesCases[] = {
    {"BmpGrey", "a.bmp", TImageFileFormat::ifBMP, Grey, 37, 23, 1, 5},
    {"BmpColorStep3", "a.bmp", TImageFileFormat::ifBMP, ColorNoise, 64, 41, 3, 4},
    {"BmpWithoutExtension", "picture", TImageFileFormat::ifBMP, Grey, 20, 20, 1, 3},
    {"JpegColor", "a.jpg", TImageFileFormat::ifJPEG, ColorNoise, 70, 45, 1, 8},
    {"JpegGreyStep4", "a.jpeg", TImageFileFormat::ifJPEG, Grey, 50, 33, 4, 3},
};

class SameBytesTest : public ImageExportTest,
                      public ::testing::WithParamInterface<TSameBytesCase> {};

TEST_P(SameBytesTest, TheBytesSaveImageWrites) {
  const TSameBytesCase& c = GetParam();
  // SaveImage is given no format, only a name, so the prefix goes in front and leaves the
  // extension alone. It also keeps the two files apart in the folder.
  const std::string saved = PathOf(std::string("saved-") + c.FileName);
  SaveImage(WholePicture(c.Options, 9, c.Width, c.Height, c.Step), saved);
  // JpegQuality keeps its default, so the JPEG cases hold only while that is the quality SaveImage
  // uses.
  TImageExportSettings settings;
  settings.Width = c.Width;
  settings.Height = c.Height;
  settings.Step = c.Step;
  settings.Format = c.Format;
  settings.RowsPerBand = c.RowsPerBand;
  const std::string exported = PathOf(c.FileName);
  ExportImage(*Genotype(c.Options, 9), Noise, c.Options, settings, exported);
  EXPECT_TRUE(Bytes(exported) == Bytes(saved));
}

INSTANTIATE_TEST_SUITE_P(Formats, SameBytesTest, ::testing::ValuesIn(SameBytesCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.Name); });

TEST_F(ImageExportTest, CancelLeavesThePreviousFileAndNoOther) {
  for (const char* name : {"a.png", "a.jpg", "a.bmp"}) {
    const std::string path = PathOf(name);
    { std::ofstream(path) << "previous"; }
    TImageExportSettings settings;
    settings.Width = 80;
    settings.Height = 60;
    settings.Format = ImageFileFormatFor(name);
    settings.RowsPerBand = 5;
    std::atomic<bool> cancel{false};
    std::vector<double> fractions;
    auto progress = [&](double fraction) {
      fractions.push_back(fraction);
      // Raised from inside the third report, a quarter of the way through the 12 bands of 5 rows.
      // The export has to see it before it reports again, which is why exactly three fractions are
      // expected below.
      if (fractions.size() == 3) cancel = true;
    };
    EXPECT_THROW(ExportImage(*Genotype(Grey, 2), Noise, Grey, settings, path, progress, &cancel),
                 EImageExportCancelled)
        << name;
    EXPECT_EQ(fractions.size(), 3u) << name;
    EXPECT_EQ(Bytes(path), std::vector<unsigned char>({'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'}))
        << name;
    // The whole listing is compared, so a temporary file left beside the target would show as a
    // second entry.
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{name});
    // The next format expects to find only its own file in the folder.
    fs::remove(path);
  }
}

TEST_F(ImageExportTest, ProgressRisesToOne) {
  TImageExportSettings settings;
  settings.Width = 30;
  settings.Height = 20;
  settings.RowsPerBand = 6;
  std::vector<double> fractions;
  ExportImage(*Genotype(Grey, 2), Noise, Grey, settings, PathOf("a.png"),
              [&](double fraction) { fractions.push_back(fraction); });
  // The 20 rows make bands of 6, 6, 6 and 2, and each counts as a quarter, the short one too.
  // Quarters are exact in binary, so the doubles can be compared without a tolerance.
  EXPECT_EQ(fractions, (std::vector<double>{0.25, 0.5, 0.75, 1.0}));
}

// A file-size limit makes the disk "full" a few kilobytes in; the limit is
// set in a child so that the test process keeps its own.
TEST_F(ImageExportTest, AFullDiskLeavesNoFile) {
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
  GTEST_SKIP() << "under ThreadSanitizer a forked child's writes pass the file-size limit; "
                  "the Release and AddressSanitizer builds check this";
#endif
#endif
  for (const char* name : {"big.png", "big.jpg", "big.bmp"}) {
    const std::string path = PathOf(name);
    // The child works in the same folder on disk, so the parent can check afterwards what it left.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The parent's render threads do not exist in the child.
      SetRenderThreadCount(1);
      // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
      // ignored the write itself fails with EFBIG, as an error the exporter can report.
      signal(SIGXFSZ, SIG_IGN);
      // Soft and hard limit, in bytes. At four bytes a pixel the 300 x 200 BMP needs about 240000,
      // twelve times as much.
      const rlimit limit{20000, 20000};
      setrlimit(RLIMIT_FSIZE, &limit);
      TImageExportSettings settings;
      settings.Width = 300;
      settings.Height = 200;
      settings.Format = ImageFileFormatFor(name);
      settings.RowsPerBand = 10;
      // Each way out of the child goes through _exit. Returning would let the child run TearDown,
      // which deletes the parent's folder, and then carry on with the remaining tests as a second
      // copy of the program; a normal exit could write out buffered output copied from the parent.
      try {
        ExportImage(*Genotype(ColorNoise, 4), Noise, ColorNoise, settings, path);
      } catch (const EImageExportError& error) {
        const std::string message = error.what();
        // Both halves are needed: the exporter's own words, and the system's reason, which shows
        // that the limit and no other failure stopped it.
        _exit(message.find("Cannot write the image file") != std::string::npos &&
                      message.find("File too large") != std::string::npos
                  ? 0
                  : 2);
      } catch (...) {
        _exit(3);
      }
      // Reached only when the export ran to its end without an error.
      _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit status to read, so this has to hold before the next
    // line.
    ASSERT_TRUE(WIFEXITED(status)) << name;
    EXPECT_EQ(WEXITSTATUS(status), 0) << name << ": 1 wrote it, 2 another message, 3 another error";
    EXPECT_TRUE(FolderEntries().empty()) << name;
  }
}

struct TRefusedCase {
  const char* Name;
  TImageExportSettings Settings;
  const char* FileName;
  // The start of the expected error. NAME stands for the full path, which is known only once the
  // test has its folder.
  const char* Message;
};

// The defaults describe a valid PNG export, so a case need only spell out the values its refusal
// is about.
TImageExportSettings Settings(int width, int height, int supersample = 1,
                              TImageFileFormat format = TImageFileFormat::ifPNG,
                              int quality = DefaultJpegQuality, int step = 1) {
  TImageExportSettings settings;
  settings.Width = width;
  settings.Height = height;
  settings.Supersample = supersample;
  settings.Format = format;
  settings.JpegQuality = quality;
  settings.Step = step;
  return settings;
}

const TRefusedCase RefusedCases[] = {
    {"ZeroWidth", Settings(0, 10), "a.png", "The width must be from 1 to 65535 pixels, not 0"},
    {"NegativeHeight", Settings(10, -4), "a.png",
     "The height must be from 1 to 65535 pixels, not -4"},
    {"AboveTheLimit", Settings(65536, 10), "a.png",
     "The width must be from 1 to 65535 pixels, not 65536"},
    {"SmoothingZero", Settings(10, 10, 0), "a.png",
     "Smoothing must be 1, 2, 3 or 4 samples per pixel side, not 0"},
    {"SmoothingFive", Settings(10, 10, 5), "a.png",
     "Smoothing must be 1, 2, 3 or 4 samples per pixel side, not 5"},
    {"SmoothingWithBlocks", Settings(10, 10, 2, TImageFileFormat::ifPNG, 90, 3), "a.png",
     "Smoothing needs blocks of one pixel: a larger block has no edge inside a pixel"},
    {"QualityZero", Settings(10, 10, 1, TImageFileFormat::ifJPEG, 0), "a.jpg",
     "The JPEG quality must be from 1 to 100, not 0"},
    {"QualityAbove100", Settings(10, 10, 1, TImageFileFormat::ifJPEG, 101), "a.jpg",
     "The JPEG quality must be from 1 to 100, not 101"},
    {"JpegTooWide", Settings(65535, 10, 1, TImageFileFormat::ifJPEG), "a.jpg",
     "A JPEG picture is at most 65500 pixels a side; choose PNG for 65535 x 10"},
    {"BmpOver4GB", Settings(40000, 30000, 1, TImageFileFormat::ifBMP), "a.bmp",
     "A BMP file holds at most 4 GB; 40000 x 30000 needs 4.8 GB, choose PNG or JPEG"},
    {"NameOfAnotherFormat", Settings(10, 10), "a.jpg",
     "The name \"NAME\" is one for a JPEG file, but the format is PNG: end it in .png"},
    {"NameWithoutExtension", Settings(10, 10, 1, TImageFileFormat::ifJPEG), "picture",
     "The name \"NAME\" is one for a BMP file, but the format is JPEG: end it in .jpg"},
    {"UnwritableFolder", Settings(10, 10), "no-such-folder/a.png",
     "Cannot write the image file \"NAME\": "},
};

class RefusedExportTest : public ImageExportTest,
                          public ::testing::WithParamInterface<TRefusedCase> {};

TEST_P(RefusedExportTest, SaysWhyAndWritesNothing) {
  const TRefusedCase& c = GetParam();
  const std::string path = PathOf(c.FileName);
  std::string expected = c.Message;
  if (const std::size_t at = expected.find("NAME"); at != std::string::npos)
    expected.replace(at, 4, path);
  try {
    ExportImage(*Genotype(Grey, 1), Noise, Grey, c.Settings, path);
    // FAIL returns from the test, so the folder is not checked after an export that wrongly
    // succeeded. An exception of another type is not caught below and fails the test through
    // GoogleTest.
    FAIL() << "no error";
  } catch (const EImageExportError& error) {
    // Cut to the expected length, so that a reason after the expected text does not matter; a
    // shorter message is taken whole and simply differs.
    EXPECT_EQ(std::string(error.what()).substr(0, expected.size()), expected);
  }
  // This also covers the unwritable case: the export must not create the folder that the name asks
  // for.
  EXPECT_TRUE(FolderEntries().empty());
}

INSTANTIATE_TEST_SUITE_P(Settings, RefusedExportTest, ::testing::ValuesIn(RefusedCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.Name); });

}  // namespace

namespace {

// Jobs run one after the other in the order they came; cancelling stops
// only the running one.
TEST_F(ImageExportTest, QueuedExportsRunInTurnAndCancelStopsTheRunningOne) {
  // Guards the three variables below, which the callbacks and the test share. One condition
  // variable serves both directions, so each wait checks its own predicate.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> ends;
  bool firstStarted = false;
  bool firstCancelled = false;
  // The first job waits at its start until it is cancelled, so that it is
  // still running then, however fast or busy the machine.
  auto progress = [&](const TExportStatus& status) {
    // Only the report of 0 for the first job blocks; its later reports and the other jobs pass
    // straight through. The queue must therefore report 0 when a job starts, or the test waits in
    // vain for firstStarted.
    if (status.Fraction != 0 || fs::path(status.FileName).filename() != "first.png") return;
    std::unique_lock lock(mutex);
    firstStarted = true;
    changed.notify_all();
    // The wait releases the mutex, which lets the test take it, cancel the job and set the flag.
    changed.wait(lock, [&] { return firstCancelled; });
  };
  auto done = [&](const std::string& fileName, TExportEnd end, const std::string&) {
    std::lock_guard lock(mutex);
    ends.push_back(fs::path(fileName).filename().string() +
                   (end == TExportEnd::eeWritten     ? " written"
                    : end == TExportEnd::eeCancelled ? " cancelled"
                                                     : " failed"));
    changed.notify_all();
  };
  // Declared after everything the callbacks capture by reference, so the queue is destroyed first
  // and cannot call into variables that are gone.
  TImageExportQueue queue(progress, done);
  auto job = [&](const char* name, int width, int height) {
    TExportJob next;
    // Each job owns a genotype of its own, while the noise is only pointed to; it belongs to the
    // fixture and so outlives the queue.
    next.Genotype = Genotype(ColorNoise, 8);
    next.Noise = &Noise;
    next.Options = ColorNoise;
    next.Settings.Width = width;
    next.Settings.Height = height;
    next.Settings.RowsPerBand = 1;
    next.FileName = PathOf(name);
    return next;
  };
  // One row per band gives this job 4000 bands, so it is far from finished when the cancel comes.
  queue.Add(job("first.png", 4000, 4000));
  queue.Add(job("second.png", 30, 20));
  // The format is still PNG, so the .jpg name gets this job refused. That failure must not keep
  // the third picture from being written.
  queue.Add(job("bad.jpg", 30, 20));
  queue.Add(job("third.png", 20, 30));
  // Declared after the queue, so that the mutex is released before the queue is destroyed, even
  // when an ASSERT leaves early; a callback waiting for the mutex can then finish.
  std::unique_lock lock(mutex);
  ASSERT_TRUE(changed.wait_for(lock, WaitLimit, [&] { return firstStarted; }));
  // The first job is still held in its progress callback, so the cancel cannot hit the second one.
  // CancelCurrent must return without waiting for the job to end, because the job goes on only
  // after the flag is set and the mutex released.
  queue.CancelCurrent();
  firstCancelled = true;
  changed.notify_all();
  ASSERT_TRUE(changed.wait_for(lock, WaitLimit, [&] { return ends.size() == 4; }));
  EXPECT_EQ(ends, (std::vector<std::string>{"first.png cancelled", "second.png written",
                                            "bad.jpg failed", "third.png written"}));
  std::vector<std::string> files = FolderEntries();
  // A directory is listed in no particular order.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"second.png", "third.png"}));
}

}  // namespace
