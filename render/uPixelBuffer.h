// A 32-bit pixel buffer: rows one after the other without padding, each
// pixel alpha in the top byte, then red, green, and blue in the lowest byte.
// That is QImage::Format_ARGB32, so a view can wrap Bits() without copying.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr std::uint32_t Color32(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                       std::uint8_t alpha = 255) {
  return (std::uint32_t{alpha} << 24) | (std::uint32_t{red} << 16) | (std::uint32_t{green} << 8) |
         std::uint32_t{blue};
}
inline constexpr std::uint8_t AlphaOf(std::uint32_t color) {
  return (color >> 24) & 0xFF;
}
inline constexpr std::uint8_t RedOf(std::uint32_t color) {
  return (color >> 16) & 0xFF;
}
inline constexpr std::uint8_t GreenOf(std::uint32_t color) {
  return (color >> 8) & 0xFF;
}
inline constexpr std::uint8_t BlueOf(std::uint32_t color) {
  return color & 0xFF;
}

class TPixelBuffer {
 public:
  TPixelBuffer() = default;
  TPixelBuffer(int width, int height) { SetSize(width, height); }

  // A negative extent counts as 0. Every pixel is 0 afterwards.
  void SetSize(int width, int height);
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Empty() const { return FWidth == 0 || FHeight == 0; }

  void Clear(std::uint32_t color);

  // Checked: a point outside the buffer throws EListError.
  std::uint32_t Pixel(int x, int y) const;
  void SetPixel(int x, int y, std::uint32_t color);

  std::uint32_t* Bits() { return FBits.data(); }
  const std::uint32_t* Bits() const { return FBits.data(); }
  // Checked like Pixel.
  std::uint32_t* ScanLine(int y);
  const std::uint32_t* ScanLine(int y) const;

  bool operator==(const TPixelBuffer& other) const = default;

 private:
  int FWidth = 0;
  int FHeight = 0;
  std::vector<std::uint32_t> FBits;

  std::size_t IndexOf(int x, int y) const;
};
