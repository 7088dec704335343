// Animated WebP and MP4 files decoded with the libraries themselves, for the
// tests of what the program exports.
#pragma once

#include <cstdint>
#include <string>

struct TDecodedVideo {
  int FrameCount = 0;
  int Width = 0;
  int Height = 0;
  // The first frame's top-left pixel (WebP only), red in the top byte, then
  // green, blue and alpha.
  std::uint32_t FirstPixel = 0;
};

// Every frame through libwebp's animation decoder; all 0 when it fails.
TDecodedVideo DecodeWebP(const std::string& path);
// Every frame through libavformat and libavcodec, so that the count is what
// a player shows; all 0 when it fails.
TDecodedVideo DecodeMp4(const std::string& path);
