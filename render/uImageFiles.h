// Writing a pixel buffer to an image file whose format follows the name.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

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
// baseline), PNG (RGB) or an uncompressed 32-bit BMP, through the safe-file
// writer (uSafeFile.h): a failure leaves neither a half-written file nor a
// temporary one, the file keeps its mode, a link keeps pointing at it, and
// a FIFO or device (/dev/stdout) is written directly. Throws
// EImageFileError.
//
// Genes, when given (the network XML of store/uPictureGenes.h), go into the
// PNG or JPEG file as uPictureGenesChunks.h says; the rest of the file is
// the same bytes as without them. A BMP file has no place for them.
void SaveImage(const TPixelBuffer& bitmap, const std::string& fileName,
               std::string_view genes = {});

// The bytes SaveImage would write in that format, in memory (for the
// clipboard). Throws EImageFileError.
std::string EncodeImage(const TPixelBuffer& bitmap, TImageFileFormat format,
                        std::string_view genes = {});
