// The export's encoders. PNG compresses each band in slices of rows on all
// render threads, each slice an independent deflate stream that ends on a
// byte boundary (Z_SYNC_FLUSH) so that the slices joined make one zlib
// stream, whose Adler-32 is combined from the slices'; the slices follow
// the bands, so the file does not depend on the number of threads. JPEG and
// BMP write row after row on the exporting thread while the next band is
// being rendered.
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// After <cstdio>, which jpeglib.h needs but does not include.
#include <jerror.h>
#include <jpeglib.h>

#include "uImageExportEncoders.h"
#include "uPatternRenderer.h"
#include "uPatternRendererThreads.h"
#include "uPictureGenesChunks.h"
#include "uRenderKernels.h"
#include "uSafeFile.h"

namespace export_detail {

namespace {

constexpr std::size_t WriteBufferSize = std::size_t{1} << 20;

// The genes as the format carries them; too large to carry is a failure of
// the export, before anything is written.
template <class TMake>
auto GenesChunk(TMake make, const std::string& genes) {
  try {
    return make(genes);
  } catch (const EPictureGenesError& error) {
    throw EEncoderFailure(error.what(), 0);
  }
}

// Drops the alpha byte and stores red, green, blue, the order both PNG and libjpeg's JCS_RGB take.
// The target must hold 3 * width bytes.
void ToRgb(const std::uint32_t* pixels, int width, unsigned char* rgb) {
  for (int x = 0; x < width; ++x) {
    rgb[3 * x] = RedOf(pixels[x]);
    rgb[3 * x + 1] = GreenOf(pixels[x]);
    rgb[3 * x + 2] = BlueOf(pixels[x]);
  }
}

}  // namespace

// Small pieces gather in the buffer. When the next one would overfill it, the buffer goes out
// first, which keeps the bytes in order; a piece of 1 MB or more is then written directly without
// being copied.
void TDescriptorWriter::Write(const void* bytes, std::size_t count) {
  const auto* data = static_cast<const unsigned char*>(bytes);
  if (FBuffer.size() + count > WriteBufferSize) Flush();
  if (count >= WriteBufferSize) {
    if (const int error = WriteAllBytes(FDescriptor, {reinterpret_cast<const char*>(data), count}))
      throw EEncoderFailure(std::strerror(error), error);
    return;
  }
  FBuffer.insert(FBuffer.end(), data, data + count);
}

void TDescriptorWriter::Flush() {
  if (FBuffer.empty()) return;
  const int error =
      WriteAllBytes(FDescriptor, {reinterpret_cast<const char*>(FBuffer.data()), FBuffer.size()});
  // Cleared even after an error, so that a later Flush does not write the same bytes a second
  // time.
  FBuffer.clear();
  if (error != 0) throw EEncoderFailure(std::strerror(error), error);
}

namespace {

// ---- PNG ----

void PutBigEndian(std::vector<unsigned char>& bytes, std::uint32_t value) {
  // PNG stores its numbers with the highest byte first: 1000 becomes 00 00 03 E8.
  for (int shift = 24; shift >= 0; shift -= 8)
    bytes.push_back(static_cast<unsigned char>(value >> shift));
}

// One slice's work buffers, kept from band to band.
struct TPngSlice {
  std::vector<unsigned char> Filtered;
  std::vector<unsigned char> Compressed;
  std::vector<unsigned char> Rgb;
  std::vector<unsigned char> PreviousRgb;
  // Checksum of Filtered alone; 1 is the Adler-32 of no bytes at all.
  uLong Adler = 1;
  // Set by the thread that compresses the slice and turned into an exception later, in Compress on
  // the exporting thread. Empty means success.
  std::string Failure;
};

// Every row gets the Paeth filter: on these pictures of smooth colour it is
// the one the usual per-row choice takes almost everywhere (the files come
// within a fraction of a percent of it) at a fifth of the work; and deflate
// looks for runs only (Z_RLE), which on filtered rows of such pictures
// packs about as well as a full search at a sixth of its time. Both keep
// the compression well inside what the render of the next band leaves of
// the cores.
class TPngEncoder : public TBandEncoder {
 public:
  TPngEncoder(TDescriptorWriter& writer, int width, int height, const std::string& genes)
      : FWriter(writer), FWidth(width), FRowBytes(3 * static_cast<std::size_t>(width)) {
    static const unsigned char Signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    FWriter.Write(Signature, sizeof Signature);
    std::vector<unsigned char> header;
    PutBigEndian(header, static_cast<std::uint32_t>(width));
    PutBigEndian(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, adaptive, no interlace
    WriteChunk("IHDR", header.data(), header.size());
    if (!genes.empty()) {
      const std::string chunk = GenesChunk(PngGenesChunkData, genes);
      WriteChunk("iTXt", reinterpret_cast<const unsigned char*>(chunk.data()), chunk.size());
    }
    // Deflate, 32 KB window; the check bits make 0x7801 (fastest).
    FPending.insert(FPending.end(), {0x78, 0x01});
    FRowsPerSlice = std::max<std::size_t>(1, (std::size_t{256} << 10) / (FRowBytes + 1));
  }

  // The band's slices are compressed at once, on all render threads, while
  // the exporting thread's next band waits its turn on them.
  void WriteBand(const std::uint32_t* pixels, int rows) override {
    const std::size_t rowCount = static_cast<std::size_t>(rows);
    const std::size_t sliceCount = (rowCount + FRowsPerSlice - 1) / FRowsPerSlice;
    if (FSlices.size() < sliceCount) FSlices.resize(sliceCount);
    render_detail::RunParallel(
        RenderThreadCount(), static_cast<int>(sliceCount), [&](int, int task) {
          const std::size_t first = static_cast<std::size_t>(task) * FRowsPerSlice;
          const std::size_t last = std::min(rowCount, first + FRowsPerSlice);
          const std::uint32_t* previous = first > 0
                                              ? pixels + (first - 1) * FWidth
                                              : (FLastRow.empty() ? nullptr : FLastRow.data());
          CompressSlice(FSlices[static_cast<std::size_t>(task)], pixels + first * FWidth,
                        last - first, previous);
        });
    for (std::size_t i = 0; i < sliceCount; ++i) {
      TPngSlice& slice = FSlices[i];
      if (!slice.Failure.empty()) throw EEncoderFailure(slice.Failure, 0);
      FAdler = adler32_combine(FAdler, slice.Adler, static_cast<z_off_t>(slice.Filtered.size()));
      FPending.insert(FPending.end(), slice.Compressed.begin(), slice.Compressed.end());
      WriteIdat();
    }
    if (rows > 0) FLastRow.assign(pixels + (rowCount - 1) * FWidth, pixels + rowCount * FWidth);
  }

  // The stream ends with an empty last block after the slices.
  void Finish() override {
    TPngSlice last;
    Deflate(last, true);
    if (!last.Failure.empty()) throw EEncoderFailure(last.Failure, 0);
    FPending.insert(FPending.end(), last.Compressed.begin(), last.Compressed.end());
    PutBigEndian(FPending, static_cast<std::uint32_t>(FAdler));
    WriteIdat();
    WriteChunk("IEND", nullptr, 0);
  }

 private:
  TDescriptorWriter& FWriter;
  std::size_t FWidth;
  std::size_t FRowBytes;
  std::size_t FRowsPerSlice = 1;
  // The last row of the band before, as the Paeth filter of the next one
  // needs it; empty before the first.
  std::vector<std::uint32_t> FLastRow;
  std::vector<TPngSlice> FSlices;
  // Bytes of the zlib stream not yet written. It starts with the two header bytes, which go out
  // with the first slice.
  std::vector<unsigned char> FPending;
  // Adler-32 of all the filtered bytes so far, extended slice by slice in Compress.
  uLong FAdler = 1;

  void WriteChunk(const char* type, const unsigned char* data, std::size_t size) {
    std::vector<unsigned char> head;
    PutBigEndian(head, static_cast<std::uint32_t>(size));
    head.insert(head.end(), type, type + 4);
    // The CRC covers the type and the data but not the length, while the length counts the data
    // alone.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    if (size > 0) crc = crc32_z(crc, data, size);
    FWriter.Write(head.data(), head.size());
    if (size > 0) FWriter.Write(data, size);
    std::vector<unsigned char> tail;
    PutBigEndian(tail, static_cast<std::uint32_t>(crc));
    FWriter.Write(tail.data(), tail.size());
  }

  void WriteIdat() {
    if (FPending.empty()) return;
    WriteChunk("IDAT", FPending.data(), FPending.size());
    FPending.clear();
  }

  // Filters and deflates Rows rows; Previous is the row above them, or null
  // above the first row of the picture.
  void CompressSlice(TPngSlice& slice, const std::uint32_t* pixels, std::size_t rows,
                     const std::uint32_t* previous) const {
    slice.Rgb.resize(FRowBytes);
    slice.PreviousRgb.assign(FRowBytes, 0);
    slice.Filtered.resize(rows * (FRowBytes + 1));
    if (previous != nullptr) ToRgb(previous, static_cast<int>(FWidth), slice.PreviousRgb.data());
    const render_detail::TRenderKernels& kernels = render_detail::ActiveKernels();
    unsigned char* out = slice.Filtered.data();
    for (std::size_t y = 0; y < rows; ++y, out += FRowBytes + 1) {
      ToRgb(pixels + y * FWidth, static_cast<int>(FWidth), slice.Rgb.data());
      out[0] = 4;  // Paeth
      kernels.PaethFilter(slice.Rgb.data(), slice.PreviousRgb.data(), static_cast<int>(FRowBytes),
                          out + 1);
      std::swap(slice.Rgb, slice.PreviousRgb);
    }
    slice.Adler = adler32_z(1, slice.Filtered.data(), slice.Filtered.size());
    Deflate(slice, false);
  }

  // A slice ends on a byte boundary (Z_SYNC_FLUSH), so that the slices
  // joined make one stream; the last block ends it (Z_FINISH).
  static void Deflate(TPngSlice& slice, bool ends) {
    z_stream stream{};
    if (deflateInit2(&stream, 1, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK) {
      slice.Failure = "zlib could not start";
      return;
    }
    slice.Compressed.resize(deflateBound(&stream, slice.Filtered.size()) + 16);
    stream.next_in = slice.Filtered.data();
    stream.avail_in = static_cast<uInt>(slice.Filtered.size());
    stream.next_out = slice.Compressed.data();
    stream.avail_out = static_cast<uInt>(slice.Compressed.size());
    const int result = deflate(&stream, ends ? Z_FINISH : Z_SYNC_FLUSH);
    if (result != (ends ? Z_STREAM_END : Z_OK) || stream.avail_in != 0)
      slice.Failure = "zlib could not compress the rows";
    slice.Compressed.resize(slice.Compressed.size() - stream.avail_out);
    deflateEnd(&stream);
  }
};

// ---- JPEG ----

// libjpeg reports errors by longjmp, so each call into it sits in a member
// that sets the jump first and keeps only trivially destructible locals.
struct TJpegErrors {
  // Has to stay the first member: libjpeg hands back a pointer to it, which JpegErrorExit casts to
  // the whole struct.
  jpeg_error_mgr Base;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

// libjpeg does not expect this function to return, so it stores the message and jumps to the last
// setjmp on Jump.
void JpegErrorExit(j_common_ptr info) {
  auto* errors = reinterpret_cast<TJpegErrors*>(info->err);
  (*info->err->format_message)(info, errors->Message);
  std::longjmp(errors->Jump, 1);
}

struct TJpegDestination {
  // First member for the same reason as in TJpegErrors: info->dest is cast back to the whole
  // struct.
  jpeg_destination_mgr Base;
  int Descriptor = -1;
  // Error number of the last write, 0 if it went well; it survives the longjmp so that Fail can
  // report it.
  int Error = 0;
  unsigned char Buffer[1 << 16];
};

// Also used to start over with an empty buffer each time a full one has been written.
void JpegInitDestination(j_compress_ptr info) {
  auto* destination = reinterpret_cast<TJpegDestination*>(info->dest);
  destination->Base.next_output_byte = destination->Buffer;
  destination->Base.free_in_buffer = sizeof destination->Buffer;
}

bool JpegWrite(j_compress_ptr info, std::size_t size) {
  auto* destination = reinterpret_cast<TJpegDestination*>(info->dest);
  destination->Error = WriteAllBytes(destination->Descriptor,
                                     {reinterpret_cast<const char*>(destination->Buffer), size});
  return destination->Error == 0;
}

boolean JpegEmptyOutputBuffer(j_compress_ptr info) {
  auto* destination = reinterpret_cast<TJpegDestination*>(info->dest);
  // Writes the whole buffer whatever free_in_buffer says: libjpeg calls this when the buffer is
  // full and does not keep that field current here.
  if (!JpegWrite(info, sizeof destination->Buffer)) ERREXIT(info, JERR_FILE_WRITE);
  JpegInitDestination(info);
  return TRUE;
}

void JpegTermDestination(j_compress_ptr info) {
  auto* destination = reinterpret_cast<TJpegDestination*>(info->dest);
  // Only the used part is left to write: with 60000 of the 65536 bytes free, that is 5536 bytes.
  if (!JpegWrite(info, sizeof destination->Buffer - destination->Base.free_in_buffer))
    ERREXIT(info, JERR_FILE_WRITE);
}

class TJpegEncoder : public TBandEncoder {
 public:
  TJpegEncoder(TDescriptorWriter& writer, int width, int height, int quality,
               const std::string& genes)
      : FRgb(3 * static_cast<std::size_t>(width)) {
    if (!genes.empty()) FGenesSegments = GenesChunk(JpegGenesSegments, genes);
    // Everything before goes out first; libjpeg writes the descriptor itself.
    writer.Flush();
    FDestination = std::make_unique<TJpegDestination>();
    FDestination->Descriptor = writer.Descriptor();
    FInfo.err = jpeg_std_error(&FErrors.Base);
    FErrors.Base.error_exit = JpegErrorExit;
    FErrors.Message[0] = '\0';
    if (setjmp(FErrors.Jump)) {
      // The destructor of an object whose constructor throws does not run.
      if (FCreated) jpeg_destroy_compress(&FInfo);
      FCreated = false;
      Fail();
    }
    jpeg_create_compress(&FInfo);
    FCreated = true;
    FDestination->Base.init_destination = JpegInitDestination;
    FDestination->Base.empty_output_buffer = JpegEmptyOutputBuffer;
    FDestination->Base.term_destination = JpegTermDestination;
    FInfo.dest = &FDestination->Base;
    FInfo.image_width = static_cast<JDIMENSION>(width);
    FInfo.image_height = static_cast<JDIMENSION>(height);
    FInfo.input_components = 3;
    FInfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&FInfo);
    jpeg_set_quality(&FInfo, quality, TRUE);
  }

  ~TJpegEncoder() override {
    if (FCreated) jpeg_destroy_compress(&FInfo);
  }

  void WriteBand(const std::uint32_t* pixels, int rows) override {
    if (setjmp(FErrors.Jump)) Fail();
    if (!FStarted) {
      jpeg_start_compress(&FInfo, TRUE);
      for (const std::string& segment : FGenesSegments)
        jpeg_write_marker(&FInfo, JpegGenesMarker, reinterpret_cast<const JOCTET*>(segment.data()),
                          static_cast<unsigned>(segment.size()));
      FStarted = true;
    }
    const std::size_t width = FRgb.size() / 3;
    for (int y = 0; y < rows; ++y) {
      ToRgb(pixels + static_cast<std::size_t>(y) * width, static_cast<int>(width), FRgb.data());
      JSAMPROW row = FRgb.data();
      jpeg_write_scanlines(&FInfo, &row, 1);
    }
  }

  void Finish() override {
    if (setjmp(FErrors.Jump)) Fail();
    // Writes what libjpeg still holds and ends in JpegTermDestination, which empties the last part
    // of the buffer.
    jpeg_finish_compress(&FInfo);
  }

 private:
  jpeg_compress_struct FInfo{};
  TJpegErrors FErrors{};
  std::unique_ptr<TJpegDestination> FDestination;
  std::vector<unsigned char> FRgb;
  std::vector<std::string> FGenesSegments;
  bool FCreated = false;
  bool FStarted = false;

  // A failed write explains more than libjpeg's own message, so its system error is preferred.
  // With no system error the exception carries 0, which ExportImage turns into EIO.
  [[noreturn]] void Fail() {
    const int error = FDestination->Error;
    throw EEncoderFailure(error != 0 ? std::strerror(error) : FErrors.Message, error);
  }
};

// ---- PNG in one stream, through libpng ----

struct TLibpngState {
  TDescriptorWriter* Writer = nullptr;
  std::jmp_buf Jump;
  char Message[200] = "";
  int Error = 0;
};

void LibpngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<TLibpngState*>(png_get_error_ptr(png));
  // The text is copied and cut to fit, since Fail reads it after libpng's own memory has been
  // freed.
  std::snprintf(state->Message, sizeof state->Message, "%s", message);
  std::longjmp(state->Jump, 1);
}

void LibpngWarning(png_structp, png_const_charp) {}

void LibpngWrite(png_structp png, png_bytep data, png_size_t size) {
  auto* state = static_cast<TLibpngState*>(png_get_io_ptr(png));
  // libpng unwinds with longjmp, which must not leave a catch block.
  bool failed = false;
  try {
    state->Writer->Write(data, size);
  } catch (const EEncoderFailure& failure) {
    // Kept so that Fail can report the system error in place of the general text given to
    // png_error.
    state->Error = failure.Error;
    failed = true;
  }
  if (failed) png_error(png, "the file could not be written");
}

// Does nothing: the bytes stay in the writer's buffer until it fills up or RunExport flushes it.
void LibpngFlush(png_structp) {}

class TSingleStreamPngEncoder : public TBandEncoder {
 public:
  TSingleStreamPngEncoder(TDescriptorWriter& writer, int width, int height,
                          const std::string& genes)
      : FRgb(3 * static_cast<std::size_t>(width)) {
    if (!genes.empty()) FGenesChunk = GenesChunk(PngGenesChunkData, genes);
    FState.Writer = &writer;
    FPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, &FState, LibpngError, LibpngWarning);
    if (FPng) FInfo = png_create_info_struct(FPng);
    if (!FPng || !FInfo) {
      png_destroy_write_struct(&FPng, &FInfo);
      throw EEncoderFailure("libpng could not start", 0);
    }
    if (setjmp(FState.Jump)) Fail();
    png_set_write_fn(FPng, &FState, LibpngWrite, LibpngFlush);
    png_set_IHDR(FPng, FInfo, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(FPng, FInfo);
    if (!FGenesChunk.empty())
      png_write_chunk(FPng, reinterpret_cast<png_const_bytep>("iTXt"),
                      reinterpret_cast<png_const_bytep>(FGenesChunk.data()), FGenesChunk.size());
  }

  // After Fail both pointers are null, as libpng clears them, and this second call does nothing.
  ~TSingleStreamPngEncoder() override { png_destroy_write_struct(&FPng, &FInfo); }

  void WriteBand(const std::uint32_t* pixels, int rows) override {
    if (setjmp(FState.Jump)) Fail();
    const std::size_t width = FRgb.size() / 3;
    for (int y = 0; y < rows; ++y) {
      ToRgb(pixels + static_cast<std::size_t>(y) * width, static_cast<int>(width), FRgb.data());
      png_write_row(FPng, FRgb.data());
    }
  }

  void Finish() override {
    if (setjmp(FState.Jump)) Fail();
    png_write_end(FPng, FInfo);
  }

 private:
  TLibpngState FState;
  png_structp FPng = nullptr;
  png_infop FInfo = nullptr;
  std::vector<unsigned char> FRgb;
  std::string FGenesChunk;

  [[noreturn]] void Fail() {
    // Freed here because a failure in the constructor never reaches the destructor. The message
    // lives in FState, so it is still there for the throw.
    png_destroy_write_struct(&FPng, &FInfo);
    throw EEncoderFailure(FState.Error != 0 ? std::strerror(FState.Error) : FState.Message,
                          FState.Error);
  }
};

// ---- BMP ----

void PutLittleEndian(std::vector<unsigned char>& bytes, std::uint32_t value, int size) {
  // Writes the lowest size bytes, lowest first: 54 in four bytes is 36 00 00 00.
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// An uncompressed 32-bit Windows bitmap, rows bottom-up, each pixel stored
// blue, green, red, alpha: the bytes SaveImage writes.
class TBmpEncoder : public TBandEncoder {
 public:
  TBmpEncoder(TDescriptorWriter& writer, int width, int height)
      : FWriter(writer), FRow(4 * static_cast<std::size_t>(width)) {
    constexpr std::uint32_t HeaderSize = 14 + 40;
    // Fits in 32 bits with the header added, because ExportSettingsProblem refuses larger BMP
    // files. Rows of four-byte pixels already end on a four-byte boundary, so they need no
    // padding.
    const auto imageSize =
        static_cast<std::uint32_t>(FRow.size() * static_cast<std::size_t>(height));
    std::vector<unsigned char> header = {'B', 'M'};
    PutLittleEndian(header, imageSize + HeaderSize, 4);
    PutLittleEndian(header, 0, 4);
    PutLittleEndian(header, HeaderSize, 4);
    PutLittleEndian(header, 40, 4);
    PutLittleEndian(header, static_cast<std::uint32_t>(width), 4);
    // A positive height tells readers that the bottom row comes first, which is why BottomUp
    // returns true.
    PutLittleEndian(header, static_cast<std::uint32_t>(height), 4);
    PutLittleEndian(header, 1, 2);   // planes
    PutLittleEndian(header, 32, 2);  // bits per pixel
    PutLittleEndian(header, 0, 4);   // BI_RGB: uncompressed
    PutLittleEndian(header, imageSize, 4);
    for (int i = 0; i < 4; ++i) PutLittleEndian(header, 0, 4);  // resolutions, colours
    FWriter.Write(header.data(), header.size());
  }

  // Makes RunExport go through the bands from the last to the first and turn over the rows within
  // each.
  bool BottomUp() const override { return true; }

  void WriteBand(const std::uint32_t* pixels, int rows) override {
    const std::size_t width = FRow.size() / 4;
    for (int y = 0; y < rows; ++y) {
      const std::uint32_t* row = pixels + static_cast<std::size_t>(y) * width;
      for (std::size_t x = 0; x < width; ++x)
        for (std::size_t i = 0; i < 4; ++i)
          FRow[4 * x + i] = static_cast<unsigned char>(row[x] >> (8 * i));
      FWriter.Write(FRow.data(), FRow.size());
    }
  }

  // The header already holds all the sizes and nothing follows the rows; RunExport flushes what is
  // still buffered.
  void Finish() override {}

 private:
  TDescriptorWriter& FWriter;
  std::vector<unsigned char> FRow;
};

}  // namespace

std::unique_ptr<TBandEncoder> MakePngEncoder(TDescriptorWriter& writer, int width, int height,
                                             const std::string& genes) {
  return std::make_unique<TPngEncoder>(writer, width, height, genes);
}

std::unique_ptr<TBandEncoder> MakeSingleStreamPngEncoder(TDescriptorWriter& writer, int width,
                                                         int height, const std::string& genes) {
  return std::make_unique<TSingleStreamPngEncoder>(writer, width, height, genes);
}

std::unique_ptr<TBandEncoder> MakeJpegEncoder(TDescriptorWriter& writer, int width, int height,
                                              int quality, const std::string& genes) {
  return std::make_unique<TJpegEncoder>(writer, width, height, quality, genes);
}

std::unique_ptr<TBandEncoder> MakeBmpEncoder(TDescriptorWriter& writer, int width, int height) {
  return std::make_unique<TBmpEncoder>(writer, width, height);
}

}  // namespace export_detail
