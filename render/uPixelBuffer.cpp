/*
 * Keeps the pixels in one row-by-row vector of width times height entries, and sends point and row
 * access through a single bounds check that yields the index.
 */
#include "uPixelBuffer.h"

#include <algorithm>

#include "uNEATMisc.h"
#include "uNEATStrFunctions.h"

void TPixelBuffer::SetSize(int width, int height) {
  FWidth = std::max(width, 0);
  FHeight = std::max(height, 0);
  // Both factors are widened first, because the product of two large int extents could overflow
  // int.
  FBits.assign(static_cast<std::size_t>(FWidth) * static_cast<std::size_t>(FHeight), 0);
}

void TPixelBuffer::Clear(std::uint32_t color) {
  std::fill(FBits.begin(), FBits.end(), color);
}

std::size_t TPixelBuffer::IndexOf(int x, int y) const {
  if (x < 0 || x >= FWidth || y < 0 || y >= FHeight)
    throw EListError(Format("Pixel (%d, %d) is outside the %d x %d bitmap", x, y, FWidth, FHeight));
  return static_cast<std::size_t>(y) * static_cast<std::size_t>(FWidth) +
         static_cast<std::size_t>(x);
}

std::uint32_t TPixelBuffer::Pixel(int x, int y) const {
  return FBits[IndexOf(x, y)];
}

void TPixelBuffer::SetPixel(int x, int y, std::uint32_t color) {
  FBits[IndexOf(x, y)] = color;
}

std::uint32_t* TPixelBuffer::ScanLine(int y) {
  // Column 0 is checked as well, so a buffer of width 0 throws for every row.
  return FBits.data() + IndexOf(0, y);
}

const std::uint32_t* TPixelBuffer::ScanLine(int y) const {
  return FBits.data() + IndexOf(0, y);
}
