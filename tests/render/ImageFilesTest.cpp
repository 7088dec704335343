// Image files: the format follows the name, the files decode back to the
// picture, and a failed write leaves nothing behind.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "uFileBytes.h"
#include "uImageFiles.h"
#include "uScratchFolder.h"

namespace {

namespace fs = std::filesystem;

// Writes small bitmaps with SaveImage and reads them back through libjpeg, libpng or the raw
// bytes. PNG and BMP must return the exact colours, JPEG only close ones, and a refused write must
// leave no file. The decoders return a picture of size 0 x 0 if the file cannot be opened, so
// tests assert the size before they look up pixels. Folder is initialised from Scratch, so Scratch
// has to stay declared before it.
class ImageFilesTest : public ::testing::Test {
 protected:
  TScratchFolder Scratch;
  fs::path Folder = Scratch.Path();

  std::string PathOf(const std::string& name) const { return (Folder / name).string(); }

  static std::vector<unsigned char> Bytes(const std::string& path) {
    const std::string bytes = ReadBytes(path);
    // Converting to unsigned char lets a byte such as 0xFF compare equal to 255 even where plain
    // char is signed.
    return {bytes.begin(), bytes.end()};
  }
};

// Four flat quadrants, large enough that JPEG keeps their colours.
TPixelBuffer Quadrants(int width, int height) {
  TPixelBuffer bitmap(width, height);
  // The index is 1 for the right half plus 2 for the lower half: in a 64 x 48 picture pixel (56,
  // 8) takes colour 1 and pixel (8, 40) takes colour 2. With an odd size the extra column or row
  // goes to the right or lower part.
  const std::uint32_t colors[4] = {Color32(200, 30, 30), Color32(30, 200, 30), Color32(30, 30, 200),
                                   Color32(240, 240, 240)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      bitmap.SetPixel(x, y, colors[(x < width / 2 ? 0 : 1) + (y < height / 2 ? 0 : 2)]);
  return bitmap;
}

struct TDecoded {
  int Width = 0;
  int Height = 0;
  std::vector<unsigned char> Rgb;
  std::uint32_t At(int x, int y) const {
    // Rows are packed at three bytes a pixel: in a picture 13 wide, pixel (2, 1) starts at (13 +
    // 2) * 3 = 45. Nothing checks the range, so x and y must lie inside the decoded size.
    const unsigned char* p = &Rgb[static_cast<std::size_t>((y * Width + x) * 3)];
    return Color32(p[0], p[1], p[2]);
  }
};

TDecoded DecodeJpeg(const std::string& path) {
  TDecoded image;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return image;
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  // This standard handler ends the process on a fatal decoding error, so the calls below need no
  // result checks to avoid going on with a broken file.
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  // Must stand between these two calls: reading the header sets the default colour space, and
  // starting the decompression fixes the output.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  image.Width = static_cast<int>(info.output_width);
  image.Height = static_cast<int>(info.output_height);
  image.Rgb.resize(static_cast<std::size_t>(image.Width * image.Height * 3));
  // libjpeg advances output_scanline by the rows it has delivered, so it serves as both the loop
  // counter and the index of the row to fill.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = &image.Rgb[info.output_scanline * static_cast<std::size_t>(image.Width) * 3];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  return image;
}

TDecoded DecodePng(const std::string& path) {
  TDecoded image;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return image;
  png.format = PNG_FORMAT_RGB;
  image.Width = static_cast<int>(png.width);
  image.Height = static_cast<int>(png.height);
  image.Rgb.resize(PNG_IMAGE_SIZE(png));
  png_image_finish_read(&png, nullptr, image.Rgb.data(), 0, nullptr);
  return image;
}

// Starts at the highest byte and shifts it up as the lower ones follow: the bytes 0x10 0x20 give
// 0x2010. A size above 4 would push the top bytes out of the result.
std::uint32_t LittleEndian(const std::vector<unsigned char>& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

TEST(ImageFileFormatTest, ChosenByTheExtensionIgnoringCase) {
  struct TCase {
    const char* Name;
    TImageFileFormat Format;
  };
  // Only the last extension of the file name itself counts: f.bmp.jpg is JPEG, while dir.jpg/file
  // has no extension and falls back to BMP, as the unknown .jpgx does.
  const TCase cases[] = {
      {"a.jpg", TImageFileFormat::ifJPEG},       {"a.JPG", TImageFileFormat::ifJPEG},
      {"b.jpeg", TImageFileFormat::ifJPEG},      {"b.JpEg", TImageFileFormat::ifJPEG},
      {"c.png", TImageFileFormat::ifPNG},        {"c.PNG", TImageFileFormat::ifPNG},
      {"d.bmp", TImageFileFormat::ifBMP},        {"noextension", TImageFileFormat::ifBMP},
      {"e.jpg.bmp", TImageFileFormat::ifBMP},    {"f.bmp.jpg", TImageFileFormat::ifJPEG},
      {"dir.jpg/file", TImageFileFormat::ifBMP}, {".jpg", TImageFileFormat::ifJPEG},
      {"g.jpgx", TImageFileFormat::ifBMP}};
  for (const TCase& c : cases) EXPECT_EQ(ImageFileFormatFor(c.Name), c.Format) << c.Name;
}

TEST_F(ImageFilesTest, JpegDecodesToTheSizeAndColours) {
  const TPixelBuffer bitmap = Quadrants(64, 48);
  const std::string path = PathOf("picture.JPG");
  SaveImage(bitmap, path);
  const auto bytes = Bytes(path);
  ASSERT_GT(bytes.size(), 4u);
  // 0xFF 0xD8 is the marker that opens every JPEG file.
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xD8);
  const TDecoded image = DecodeJpeg(path);
  ASSERT_EQ(image.Width, 64);
  ASSERT_EQ(image.Height, 48);
  // One point in each quadrant, at least 16 pixels from the borders at x = 32 and y = 24, where
  // JPEG blurs neighbouring colours into each other.
  for (const auto& [x, y] : {std::pair{8, 8}, {56, 8}, {8, 40}, {56, 40}}) {
    const std::uint32_t expected = bitmap.Pixel(x, y);
    const std::uint32_t actual = image.At(x, y);
    EXPECT_NEAR(RedOf(actual), RedOf(expected), 6) << x << "," << y;
    EXPECT_NEAR(GreenOf(actual), GreenOf(expected), 6) << x << "," << y;
    EXPECT_NEAR(BlueOf(actual), BlueOf(expected), 6) << x << "," << y;
  }
}

TEST_F(ImageFilesTest, PngHoldsExactlyThePixels) {
  TPixelBuffer bitmap = Quadrants(13, 7);
  // A fully transparent pixel must still keep its colour 1, 2, 3. It is expected back as opaque,
  // so the comparison sets the alpha of the bitmap's pixels to 255.
  bitmap.SetPixel(12, 6, Color32(1, 2, 3, 0));
  const std::string path = PathOf("picture.png");
  SaveImage(bitmap, path);
  const auto bytes = Bytes(path);
  ASSERT_GT(bytes.size(), 8u);
  // The signature's first byte is not a letter; the name follows in bytes 1 to 3.
  EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG");
  const TDecoded image = DecodePng(path);
  ASSERT_EQ(image.Width, 13);
  ASSERT_EQ(image.Height, 7);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13; ++x)
      ASSERT_EQ(image.At(x, y), bitmap.Pixel(x, y) | 0xFF000000u) << x << "," << y;
}

TEST_F(ImageFilesTest, BmpHas32BitsPerPixelAndTheExactPixels) {
  TPixelBuffer bitmap(3, 2);
  bitmap.SetPixel(0, 0, Color32(0x10, 0x20, 0x30));
  // Unlike in the PNG test, this alpha of 0x70 has to come back from the file unchanged.
  bitmap.SetPixel(2, 0, Color32(0x40, 0x50, 0x60, 0x70));
  bitmap.SetPixel(1, 1, Color32(0xA0, 0xB0, 0xC0));
  // No extension at all: BMP under exactly that name.
  const std::string path = PathOf("picture");
  SaveImage(bitmap, path);
  const auto bytes = Bytes(path);
  // 14 bytes of file header, 40 of picture header and 24 of pixels make 78. Rows of 4-byte pixels
  // need no padding.
  ASSERT_EQ(bytes.size(), 54u + 3 * 2 * 4);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  EXPECT_EQ(LittleEndian(bytes, 2, 4), bytes.size());
  EXPECT_EQ(LittleEndian(bytes, 10, 4), 54u);
  EXPECT_EQ(LittleEndian(bytes, 18, 4), 3u);
  // A positive height marks the rows as stored bottom-up, so pixel (0, 0) lies in the second
  // stored row, at byte 54 + 3 * 4 = 66.
  EXPECT_EQ(LittleEndian(bytes, 22, 4), 2u);
  EXPECT_EQ(LittleEndian(bytes, 28, 2), 32u);
  EXPECT_EQ(LittleEndian(bytes, 30, 4), 0u);
  // Rows bottom-up, each pixel blue, green, red, alpha.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(LittleEndian(bytes, 54 + static_cast<std::size_t>(((1 - y) * 3 + x) * 4), 4),
                bitmap.Pixel(x, y))
          << x << "," << y;
}

TEST_F(ImageFilesTest, OverwritesAnExistingFile) {
  const std::string path = PathOf("again.bmp");
  SaveImage(TPixelBuffer(4, 4), path);
  // The second picture is the smaller one, so bytes left from the first would show: 118 bytes
  // shrink to 62.
  SaveImage(TPixelBuffer(2, 1), path);
  EXPECT_EQ(Bytes(path).size(), 54u + 2 * 4);
  EXPECT_EQ(FolderEntries(Folder), std::vector<std::string>{"again.bmp"});
}

TEST_F(ImageFilesTest, UnwritableTargetNamesTheFileAndLeavesNothing) {
  const TPixelBuffer bitmap = Quadrants(8, 8);
  // A folder that already has the target's name makes the write fail although the parent folder
  // exists.
  fs::create_directory(Folder / "taken.jpg");
  const std::string cases[] = {PathOf("missing/picture.jpg"), PathOf("taken.jpg"),
                               PathOf("missing/picture.png")};
  for (const std::string& path : cases) {
    try {
      SaveImage(bitmap, path);
      // Does not end the test, so the remaining paths are tried as well.
      ADD_FAILURE() << "wrote " << path;
    } catch (const EImageFileError& error) {
      EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
  }
  EXPECT_EQ(FolderEntries(Folder), std::vector<std::string>{"taken.jpg"});
  EXPECT_TRUE(fs::is_directory(Folder / "taken.jpg"));
}

TEST_F(ImageFilesTest, EmptyPicturesAreRefusedForJpegAndPng) {
  EXPECT_THROW(SaveImage(TPixelBuffer(), PathOf("empty.jpg")), EImageFileError);
  // A single side of zero is enough for a refusal, even with a height of 5.
  EXPECT_THROW(SaveImage(TPixelBuffer(0, 5), PathOf("empty.png")), EImageFileError);
  EXPECT_TRUE(FolderEntries(Folder).empty());
}

}  // namespace
