// Writing a pixel buffer to an image file whose format follows the name.
#pragma once

#include <stdexcept>
#include <string>

#include "uPixelBuffer.h"

// A file could not be written; the text names the file and the reason.
class EImageFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TImageFileFormat { ifJPEG, ifPNG, ifBMP };

// ".jpg" and ".jpeg" give JPEG, ".png" PNG, any other name (none
// included) BMP; letter case is ignored.
TImageFileFormat ImageFileFormatFor(const std::string& fileName);

// Writes the buffer in the format of its name: JPEG (RGB, quality 90,
// baseline), PNG (RGB) or an uncompressed 32-bit BMP. The data go to a
// temporary file in the same folder that replaces the target only when
// complete, so a failure leaves neither a half-written file nor the
// temporary one. Throws EImageFileError.
void SaveImage(const TPixelBuffer& bitmap, const std::string& fileName);
