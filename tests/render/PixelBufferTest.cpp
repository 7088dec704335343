// The pixel buffer's layout is what a Qt view wraps without copying
// (QImage::Format_ARGB32): rows one after the other, alpha on top, blue
// lowest.
#include <gtest/gtest.h>

#include <cstring>

#include "uNEATMisc.h"
#include "uPixelBuffer.h"

namespace {

TEST(PixelBufferTest, RowsFollowEachOtherWithoutPadding) {
  TPixelBuffer bitmap(3, 2);
  bitmap.SetPixel(2, 0, Color32(0x11, 0x22, 0x33));
  bitmap.SetPixel(0, 1, Color32(0xAA, 0xBB, 0xCC, 0x80));
  EXPECT_EQ(bitmap.Bits()[2], 0xFF112233u);
  EXPECT_EQ(bitmap.Bits()[3], 0x80AABBCCu);
  EXPECT_EQ(bitmap.ScanLine(1), bitmap.Bits() + 3);
  // Little-endian memory order is blue, green, red, alpha.
  unsigned char bytes[4];
  std::memcpy(bytes, bitmap.Bits() + 3, 4);
  EXPECT_EQ(bytes[0], 0xCC);
  EXPECT_EQ(bytes[3], 0x80);
  EXPECT_EQ(RedOf(bitmap.Pixel(0, 1)), 0xAA);
  EXPECT_EQ(GreenOf(bitmap.Pixel(0, 1)), 0xBB);
  EXPECT_EQ(AlphaOf(bitmap.Pixel(0, 1)), 0x80);
}

TEST(PixelBufferTest, PointsOutsideAreCheckedErrors) {
  TPixelBuffer bitmap(4, 3);
  const int outside[][2] = {{-1, 0}, {4, 0}, {0, -1}, {0, 3}, {4, 3}};
  for (const auto& p : outside) {
    EXPECT_THROW(bitmap.Pixel(p[0], p[1]), EListError) << p[0] << "," << p[1];
    EXPECT_THROW(bitmap.SetPixel(p[0], p[1], 0), EListError) << p[0] << "," << p[1];
  }
  EXPECT_THROW(bitmap.ScanLine(3), EListError);
}

TEST(PixelBufferTest, ResizingClearsAndClearFills) {
  TPixelBuffer bitmap(2, 2);
  bitmap.Clear(0xFF123456);
  EXPECT_EQ(bitmap.Pixel(1, 1), 0xFF123456u);
  bitmap.SetSize(5, 1);
  EXPECT_EQ(bitmap.Width(), 5);
  EXPECT_EQ(bitmap.Pixel(4, 0), 0u);
  bitmap.SetSize(-3, 7);
  EXPECT_TRUE(bitmap.Empty());
  EXPECT_THROW(bitmap.Pixel(0, 0), EListError);
}

}  // namespace
