// PNG and JPEG bytes decoded with libpng and libjpeg themselves, for the
// tests of what the program writes.
#pragma once

#include <string_view>
#include <vector>

struct TDecodedImage {
  int Width = 0;
  int Height = 0;
  // Red, green, blue, row after row.
  std::vector<unsigned char> Rgb;
  bool operator==(const TDecodedImage&) const = default;
};

// Width and Height 0 when the bytes do not decode.
TDecodedImage DecodePngBytes(std::string_view bytes);
TDecodedImage DecodeJpegBytes(std::string_view bytes);
