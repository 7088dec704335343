// Exported animations decoded back with the libraries themselves: the frame
// count and size of a WebP (libwebp's demuxer) and of an MP4 (libavformat);
// and a bad name, an unwritable place or Cancel leave no file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "uAnimationExport.h"
#include "uGenotypeText.h"
#include "uSafeFile.h"
#include "uVideoDecoding.h"


namespace {

namespace fs = std::filesystem;

// The flow frames and the still picture are rendered with these same options, so the first-frame
// comparison sets like against like.
constexpr TRenderOptions GreyNoise{false, true, true, false};

class AnimationExportTest : public ::testing::Test {
 protected:
  // GoogleTest calls this once per test suite, and ExportFormatTest inherits it, so one process
  // can run it twice: the registration has to stand being repeated.
  static void SetUpTestSuite() { RegisterAllTransferFunctions(); }
  void SetUp() override {
    Population.ActivationIterations = 4;
    // The process id and test name keep concurrent runs apart. A parameterised test's name holds a
    // slash, as in "DecodesToTheFramesWritten/WebP", so the path gains a level and needs
    // create_directories.
    Folder = fs::temp_directory_path() /
             ("visaro-export-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Folder);
    fs::create_directories(Folder);
    Genotype = GenotypeFromText(Population,
                                "I 0\nI 1\nI 2\nI 3\nI 4\nI 5\nI 6\nI 7\nO 8 Sigmoid\n"
                                "C 0 : 1 -> 8 2.5\nC 1 : 4 -> 8 3\nC 2 : 3 -> 8 -1\n");
  }
  void TearDown() override {
    std::error_code ignored;
    // A test that ends early may leave the folder without its write bit, and then its entries
    // could not be removed. The error code keeps a failure here from throwing out of the teardown.
    fs::permissions(Folder, fs::perms::owner_all, ignored);
    fs::remove_all(Folder, ignored);
  }

  TAnimationExportRequest Request(const std::string& name, int frames, int width, int height) {
    TAnimationExportRequest request;
    request.FileName = (Folder / name).string();
    request.Width = width;
    request.Height = height;
    request.Timing = {frames, 12, aeLinear, false};
    return request;
  }

  // The iteration order is unspecified, so callers compare at most one name, or just the count.
  // Temporary files are listed too, which is how a leftover one shows up.
  std::vector<std::string> FilesInFolder() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Folder))
      names.push_back(entry.path().filename().string());
    return names;
  }

  TTestPopulation Population;
  TNoise Noise{1024};
  fs::path Folder;
  // Declared after Population, so it is destroyed before the population it was read into.
  std::unique_ptr<TGenotype> Genotype;
};

struct TFormatCase {
  const char* Name;
  const char* FileName;
  TDecodedVideo (*Decode)(const std::string&);
};

// The base fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ExportFormatTest : public AnimationExportTest,
                         public ::testing::WithParamInterface<TFormatCase> {};

TEST_P(ExportFormatTest, DecodesToTheFramesWritten) {
  auto frames = MakeFlowFrames(*Genotype, {}, true, Noise, GreyNoise);
  TAnimationExportRequest request = Request(GetParam().FileName, 7, 64, 48);
  std::vector<int> progress;
  request.Progress = [&](const TAnimationProgress& step) {
    progress.push_back(step.FramesDone);
    EXPECT_EQ(step.FrameCount, 7);
    EXPECT_GE(step.SecondsLeft, 0);
  };
  ASSERT_TRUE(ExportAnimation(*frames, request));
  const TDecodedVideo decoded = GetParam().Decode(request.FileName);
  EXPECT_EQ(decoded.FrameCount, 7);
  EXPECT_EQ(decoded.Width, 64);
  EXPECT_EQ(decoded.Height, 48);
  // One call per frame, in order and counting from 1: a skipped, repeated or initial zero report
  // fails here.
  EXPECT_EQ(progress, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(FilesInFolder(), std::vector<std::string>{GetParam().FileName});
}

// The upper-case row checks that the format is chosen from the extension whatever its case.
const TFormatCase FormatCases[] = {
    {"WebP", "flow.webp", DecodeWebP},
    {"UpperCaseWebP", "FLOW.WEBP", DecodeWebP},
    {"Mp4", "flow.mp4", DecodeMp4},
};

INSTANTIATE_TEST_SUITE_P(Formats, ExportFormatTest, ::testing::ValuesIn(FormatCases),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.Name); });

// Lossless enough to see the right picture: the WebP's first frame is the
// still image.
TEST_F(AnimationExportTest, WebPFirstFrameShowsTheStillImage) {
  auto frames = MakeFlowFrames(*Genotype, {}, false, Noise, GreyNoise);
  const TAnimationExportRequest request = Request("still.webp", 2, 40, 30);
  ASSERT_TRUE(ExportAnimation(*frames, request));
  TPixelBuffer still(40, 30);
  RenderGenotype(*Genotype, still, 1, Noise, GreyNoise);
  const std::uint32_t expected = still.Pixel(0, 0);
  const std::uint32_t decoded = DecodeWebP(request.FileName).FirstPixel;
  // The decoded pixel has red in its top byte and alpha in its lowest, unlike the buffer's pixel,
  // which is read through RedOf. Lossy coding shifts colours, hence the tolerance: an expected red
  // of 100 accepts 76 to 124.
  EXPECT_NEAR(static_cast<int>(decoded >> 24), RedOf(expected), 24);
  EXPECT_EQ(decoded & 0xFF, 255u);
}

TEST_F(AnimationExportTest, UnknownExtensionWritesNothing) {
  auto frames = MakeFlowFrames(*Genotype, {}, false, Noise, GreyNoise);
  // Caught by hand because the message matters as well as the type: it must quote the full path.
  try {
    ExportAnimation(*frames, Request("clip.gif", 3, 32, 24));
    FAIL() << "no error";
  } catch (const EAnimationError& error) {
    EXPECT_NE(std::string(error.what()).find("'" + (Folder / "clip.gif").string() + "'"),
              std::string::npos)
        << error.what();
  }
  EXPECT_TRUE(FilesInFolder().empty());
}

TEST_F(AnimationExportTest, OddSizeMp4IsRefused) {
  auto frames = MakeFlowFrames(*Genotype, {}, false, Noise, GreyNoise);
  // Width 33 is odd and height 24 even, so one odd side is enough for a refusal.
  EXPECT_THROW(ExportAnimation(*frames, Request("odd.mp4", 3, 33, 24)), EAnimationError);
  EXPECT_TRUE(FilesInFolder().empty());
}

TEST_F(AnimationExportTest, UnwritableFolderFailsAndLeavesNoFile) {
  if (geteuid() == 0) {
    // Root writes anywhere; a missing folder is unwritable for everyone.
    auto frames = MakeFlowFrames(*Genotype, {}, false, Noise, GreyNoise);
    TAnimationExportRequest request = Request("missing/clip.webp", 3, 32, 24);
    EXPECT_THROW(ExportAnimation(*frames, request), ESafeFileError);
    EXPECT_TRUE(FilesInFolder().empty());
    return;
  }
  // Read and execute remain so that the folder can still be listed and entered; only creating
  // files in it fails.
  fs::permissions(Folder, fs::perms::owner_read | fs::perms::owner_exec);
  auto frames = MakeFlowFrames(*Genotype, {}, false, Noise, GreyNoise);
  EXPECT_THROW(ExportAnimation(*frames, Request("clip.mp4", 3, 32, 24)), ESafeFileError);
  fs::permissions(Folder, fs::perms::owner_all);
  EXPECT_TRUE(FilesInFolder().empty());
}

TEST_F(AnimationExportTest, CancelLeavesNoFileAndTheOldOneAsItWas) {
  for (const char* name : {"clip.webp", "clip.mp4"}) {
    const std::string path = (Folder / name).string();
    WriteFileSafely(path, std::string_view("old"));
    auto frames = MakeFlowFrames(*Genotype, {}, false, Noise, GreyNoise);
    std::atomic<bool> cancel{false};
    TAnimationExportRequest request = Request(name, 50, 32, 24);
    request.Cancel = &cancel;
    request.Progress = [&](const TAnimationProgress& step) {
      // The flag is raised from inside the export, at frame 3 of 50, so the encoder has already
      // taken frames when it has to stop.
      if (step.FramesDone == 3) cancel = true;
    };
    EXPECT_FALSE(ExportAnimation(*frames, request)) << name;
    std::ifstream file(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "old") << name;
  }
  // Both passes share the folder, so exactly the two old files remain; a third entry would be a
  // leftover.
  EXPECT_EQ(FilesInFolder().size(), 2u);
}

TEST_F(AnimationExportTest, BadTimingWritesNothing) {
  auto frames = MakeFlowFrames(*Genotype, {}, false, Noise, GreyNoise);
  TAnimationExportRequest request = Request("clip.webp", 0, 32, 24);
  EXPECT_THROW(ExportAnimation(*frames, request), EAnimationError);
  // The whole timing is replaced, so the frame count is no longer zero and the second refusal
  // comes from the 61.
  request.Timing = {5, 61};
  EXPECT_THROW(ExportAnimation(*frames, request), EAnimationError);
  EXPECT_TRUE(FilesInFolder().empty());
}

TEST(Mp4EncoderTest, IsH264ThroughLibx264) {
  EXPECT_EQ(Mp4EncoderName(), "libx264");
}

}  // namespace
