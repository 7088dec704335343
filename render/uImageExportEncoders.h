// The band encoders behind ExportImage. Internal to the export.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "uImageExport.h"

namespace export_detail {

// Writing failed: Error is the errno value (0 when there is none), the text
// the reason in the image library's or the system's words.
class EEncoderFailure : public std::runtime_error {
 public:
  EEncoderFailure(const std::string& reason, int error)
      : std::runtime_error(reason), Error(error) {}
  int Error;
};

// Buffered writes to a descriptor; throws EEncoderFailure.
class TDescriptorWriter {
 public:
  explicit TDescriptorWriter(int descriptor) : FDescriptor(descriptor) {}
  void Write(const void* bytes, std::size_t count);
  void Flush();
  int Descriptor() const { return FDescriptor; }

 private:
  int FDescriptor;
  std::vector<unsigned char> FBuffer;
};

class TBandEncoder {
 public:
  virtual ~TBandEncoder() = default;
  // Bands come bottom band first, and each band's rows are given last row
  // first, when this is true (BMP stores its rows bottom-up).
  virtual bool BottomUp() const { return false; }
  // Rows of Width pixels in TPixelBuffer's layout, in the picture's order.
  virtual void WriteBand(const std::uint32_t* pixels, int rows) = 0;
  // After the last band; writes everything still held.
  virtual void Finish() = 0;
};

// Genes, when not empty, go in as SaveImage writes them (uImageFiles.h).
std::unique_ptr<TBandEncoder> MakePngEncoder(TDescriptorWriter& writer, int width, int height,
                                             const std::string& genes = {});
// One stream through libpng with its default settings, as SaveImage writes.
std::unique_ptr<TBandEncoder> MakeSingleStreamPngEncoder(TDescriptorWriter& writer, int width,
                                                         int height, const std::string& genes = {});
std::unique_ptr<TBandEncoder> MakeJpegEncoder(TDescriptorWriter& writer, int width, int height,
                                              int quality, const std::string& genes = {});
std::unique_ptr<TBandEncoder> MakeBmpEncoder(TDescriptorWriter& writer, int width, int height);

}  // namespace export_detail
