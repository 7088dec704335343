/*
 * Turns a pixel buffer into JPEG, PNG or BMP bytes, in a file for SaveImage and in memory for
 * EncodeImage. Both settle the format and the genes first, then have WriteImageTo pick the writer
 * and run it on a stdio stream. A writer answers with an empty text for success or a reason for
 * failure, and only the two public functions turn that reason into EImageFileError. For a file,
 * WriteImage stands between them and also gives the safe-file writer an errno value.
 */
#include "uImageFiles.h"

#include <fcntl.h>
#include <jpeglib.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "uNEATStrFunctions.h"
#include "uPictureGenesChunks.h"
#include "uSafeFile.h"

namespace {

constexpr int JpegQuality = 90;

// Changes ASCII letters only, so the result does not depend on the locale and the bytes of a UTF-8
// name stay as they are.
std::string LowerCase(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return result;
}

// The extension of the last path element, dot included; a leading dot
// counts, so ".jpg" names a JPEG file.
std::string ExtensionOf(const std::string& fileName) {
  const std::size_t slash = fileName.find_last_of('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = fileName.find_last_of('.');
  // A dot in a directory name does not count: in "dir.d/pic" the dot is at 3 and the name starts
  // at 6, so the extension is empty.
  if (dot == std::string::npos || dot < nameStart) return {};
  return fileName.substr(dot);
}

[[noreturn]] void RaiseImageFileError(const std::string& fileName, const std::string& reason) {
  throw EImageFileError(Format("Cannot write the image file \"%s\": %s", fileName, reason));
}

// The 24-bit RGB bytes of one row, alpha dropped.
void RowToRgb(const TPixelBuffer& bitmap, int y, std::vector<unsigned char>& rgb) {
  // Fills rgb by index without growing it, so the caller must have sized it to three bytes a
  // pixel; pixel 2 goes to bytes 6, 7 and 8.
  const std::uint32_t* row = bitmap.ScanLine(y);
  for (int x = 0; x < bitmap.Width(); ++x) {
    rgb[static_cast<std::size_t>(3 * x)] = RedOf(row[x]);
    rgb[static_cast<std::size_t>(3 * x + 1)] = GreenOf(row[x]);
    rgb[static_cast<std::size_t>(3 * x + 2)] = BlueOf(row[x]);
  }
}

// libjpeg and libpng report errors by longjmp, so the two writers keep only
// trivially destructible objects between setjmp and the library calls.
struct TJpegErrorManager {
  // Must stay the first member: libjpeg hands back a pointer to Base, which JpegErrorExit casts to
  // the whole struct.
  jpeg_error_mgr Base;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

// Stands in for libjpeg's own error_exit, which ends the process. It must not return, as libjpeg
// does not expect to go on after an error.
void JpegErrorExit(j_common_ptr info) {
  auto* errors = reinterpret_cast<TJpegErrorManager*>(info->err);
  (*info->err->format_message)(info, errors->Message);
  std::longjmp(errors->Jump, 1);
}

// Returns an empty text on success, otherwise libjpeg's reason.
std::string WriteJpeg(std::FILE* file, const TPixelBuffer& bitmap,
                      const std::vector<std::string>& genesSegments) {
  // Made before setjmp, so it is still destroyed normally when the function returns after a jump.
  std::vector<unsigned char> rgb(static_cast<std::size_t>(bitmap.Width()) * 3);
  jpeg_compress_struct info;
  TJpegErrorManager errors;
  // The error handler and the jump target have to be in place before jpeg_create_compress, which
  // can already fail.
  info.err = jpeg_std_error(&errors.Base);
  errors.Base.error_exit = JpegErrorExit;
  errors.Message[0] = '\0';
  if (setjmp(errors.Jump)) {
    jpeg_destroy_compress(&info);
    return errors.Message;
  }
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(bitmap.Width());
  info.image_height = static_cast<JDIMENSION>(bitmap.Height());
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // Reads in_color_space, so that is set above; it also resets the quantization tables, so the
  // quality has to come after it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, JpegQuality, TRUE);
  jpeg_start_compress(&info, TRUE);
  // libjpeg takes extra markers only between jpeg_start_compress and the first scanline.
  for (const std::string& segment : genesSegments)
    jpeg_write_marker(&info, JpegGenesMarker, reinterpret_cast<const JOCTET*>(segment.data()),
                      static_cast<unsigned>(segment.size()));
  // jpeg_write_scanlines advances next_scanline itself, which makes it the loop's counter.
  while (info.next_scanline < info.image_height) {
    RowToRgb(bitmap, static_cast<int>(info.next_scanline), rgb);
    JSAMPROW row = rgb.data();
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return {};
}

struct TPngErrorState {
  char Message[256];
};

// Must not return to libpng. The text is copied, cut to 255 characters if need be, because the
// jump abandons the stack frames it may lie in.
void PngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<TPngErrorState*>(png_get_error_ptr(png));
  std::snprintf(state->Message, sizeof state->Message, "%s", message);
  png_longjmp(png, 1);
}

// Keeps libpng from printing its warnings to stderr, as it does without a handler.
void PngWarning(png_structp, png_const_charp) {}

std::string WritePng(std::FILE* file, const TPixelBuffer& bitmap, const std::string& genesChunk) {
  std::vector<unsigned char> rgb(static_cast<std::size_t>(bitmap.Width()) * 3);
  TPngErrorState state;
  state.Message[0] = '\0';
  // Both create calls report failure by a null pointer, so they can come before setjmp.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, PngError, PngWarning);
  if (!png) return "libpng could not start";
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return "libpng could not start";
  }
  // png and info still hold their values after a jump, because nothing assigns to them between
  // here and the calls that may fail.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return state.Message;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(bitmap.Width()),
               static_cast<png_uint_32>(bitmap.Height()), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Right after IHDR, where a reader finds it at once.
  if (!genesChunk.empty())
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("iTXt"),
                    reinterpret_cast<png_const_bytep>(genesChunk.data()), genesChunk.size());
  for (int y = 0; y < bitmap.Height(); ++y) {
    RowToRgb(bitmap, y, rgb);
    png_write_row(png, rgb.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return {};
}

// Writes the low Size bytes, lowest first, on a host of any byte order: 1078 in four bytes becomes
// 36 04 00 00 in hex. Size may be at most 4, since shifting a 32-bit value by 32 is undefined.
void PutLittleEndian(std::vector<unsigned char>& bytes, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// An uncompressed 32-bit Windows bitmap, rows bottom-up, each pixel stored
// blue, green, red, alpha.
std::string WriteBmp(std::FILE* file, const TPixelBuffer& bitmap) {
  constexpr std::uint32_t HeaderSize = 14 + 40;
  const auto width = static_cast<std::uint32_t>(bitmap.Width());
  const auto height = static_cast<std::uint32_t>(bitmap.Height());
  // Computed in 64 bits so that the check below sees the true size: 32768 by 32768 pixels take
  // 4294967296 bytes, which would wrap to 0 in 32 bits.
  const std::uint64_t imageSize = std::uint64_t{width} * height * 4;
  if (imageSize + HeaderSize > 0xFFFFFFFFu) return "the image is too large for a BMP file";
  std::vector<unsigned char> header;
  header.push_back('B');
  header.push_back('M');
  PutLittleEndian(header, static_cast<std::uint32_t>(imageSize) + HeaderSize, 4);
  PutLittleEndian(header, 0, 4);
  PutLittleEndian(header, HeaderSize, 4);
  PutLittleEndian(header, 40, 4);
  PutLittleEndian(header, width, 4);
  // A positive height tells readers that the rows come bottom-up, so it has to agree with the loop
  // below.
  PutLittleEndian(header, height, 4);
  PutLittleEndian(header, 1, 2);   // planes
  PutLittleEndian(header, 32, 2);  // bits per pixel
  PutLittleEndian(header, 0, 4);   // BI_RGB: uncompressed
  PutLittleEndian(header, static_cast<std::uint32_t>(imageSize), 4);
  PutLittleEndian(header, 0, 4);  // horizontal resolution
  PutLittleEndian(header, 0, 4);  // vertical resolution
  PutLittleEndian(header, 0, 4);  // colours used
  PutLittleEndian(header, 0, 4);  // important colours
  if (std::fwrite(header.data(), 1, header.size(), file) != header.size())
    return std::strerror(errno);
  // Four bytes a pixel make every row a multiple of four bytes, as BMP demands, without padding.
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * 4);
  for (int y = bitmap.Height() - 1; y >= 0; --y) {
    const std::uint32_t* pixels = bitmap.ScanLine(y);
    // Takes each pixel from its low byte up, so 0xFF102030 is stored as 30 20 10 FF.
    for (std::uint32_t x = 0; x < width; ++x)
      for (int i = 0; i < 4; ++i)
        row[4 * x + static_cast<std::uint32_t>(i)] =
            static_cast<unsigned char>(pixels[x] >> (8 * i));
    if (std::fwrite(row.data(), 1, row.size(), file) != row.size()) return std::strerror(errno);
  }
  return {};
}

// The genes as the format carries them, made before the file is opened.
struct TGenesInsert {
  std::string PngChunk;
  std::vector<std::string> JpegSegments;
};

// Throws EPictureGenesError for genes too large to carry.
TGenesInsert GenesInsertFor(TImageFileFormat format, std::string_view genes) {
  TGenesInsert insert;
  // With both members left empty the writers add nothing to the file.
  if (genes.empty()) return insert;
  if (format == TImageFileFormat::ifPNG) insert.PngChunk = PngGenesChunkData(genes);
  if (format == TImageFileFormat::ifJPEG) insert.JpegSegments = JpegGenesSegments(genes);
  return insert;
}

// Returns the image library's reason for a failure, or an empty text.
std::string WriteImageTo(std::FILE* file, const TPixelBuffer& bitmap, TImageFileFormat format,
                         const TGenesInsert& genes) {
  switch (format) {
    case TImageFileFormat::ifJPEG:
      return WriteJpeg(file, bitmap, genes.JpegSegments);
    case TImageFileFormat::ifPNG:
      return WritePng(file, bitmap, genes.PngChunk);
    case TImageFileFormat::ifBMP:
      return WriteBmp(file, bitmap);
  }
  return "unknown image format";
}

// Writes the image through a stdio stream on a copy of Descriptor, which
// the safe-file writer keeps open and flushes; returns 0 or the errno value,
// with the image library's words for the failure in Reason.
int WriteImage(int descriptor, const TPixelBuffer& bitmap, TImageFileFormat format,
               const TGenesInsert& genes, std::string& reason) {
  // fclose closes the descriptor its stream owns, so the stream gets the copy and the caller's
  // stays open.
  const int copy = dup(descriptor);
  if (copy < 0) return errno;
  std::FILE* file = fdopen(copy, "wb");
  if (!file) {
    // No stream owns the copy yet, so it is closed by hand, with errno saved first because close
    // may change it.
    const int error = errno;
    close(copy);
    return error;
  }
  // Cleared so that an older error is not taken for the cause of this one.
  errno = 0;
  reason = WriteImageTo(file, bitmap, format, genes);
  const int error = errno;
  // Buffered bytes may reach the descriptor only here, so a full disk can show up first in fclose.
  if (std::fclose(file) != 0 && reason.empty()) return errno;
  if (reason.empty()) return 0;
  // A failure must not come back as 0, which means success: a BMP that is too large sets no errno,
  // so it gives EIO.
  return error != 0 ? error : EIO;
}

}  // namespace

TImageFileFormat ImageFileFormatFor(const std::string& fileName) {
  const std::string extension = LowerCase(ExtensionOf(fileName));
  if (extension == ".jpg" || extension == ".jpeg") return TImageFileFormat::ifJPEG;
  if (extension == ".png") return TImageFileFormat::ifPNG;
  return TImageFileFormat::ifBMP;
}

void SaveImage(const TPixelBuffer& bitmap, const std::string& fileName, std::string_view genes) {
  const TImageFileFormat format = ImageFileFormatFor(fileName);
  // A BMP without pixels is just its header, but JPEG and PNG allow no zero width or height.
  if (format != TImageFileFormat::ifBMP && bitmap.Empty())
    RaiseImageFileError(fileName, "the image has no pixels");
  TGenesInsert insert;
  try {
    insert = GenesInsertFor(format, genes);
  } catch (const EPictureGenesError& error) {
    RaiseImageFileError(fileName, error.what());
  }

  std::string reason;
  try {
    WriteFileSafely(fileName, [&](int descriptor) {
      return WriteImage(descriptor, bitmap, format, insert, reason);
    });
  } catch (const ESafeFileError& error) {
    // Reason is empty when the failure came from outside the image writers; the safe-file writer's
    // own text is used then.
    RaiseImageFileError(fileName, reason.empty() ? error.what() : reason);
  }
}

std::string EncodeImage(const TPixelBuffer& bitmap, TImageFileFormat format,
                        std::string_view genes) {
  // Always throws, so the code after each check can rely on the check having passed.
  const auto fail = [](const std::string& reason) {
    throw EImageFileError("Cannot encode the image: " + reason);
  };
  if (format != TImageFileFormat::ifBMP && bitmap.Empty()) fail("the image has no pixels");
  TGenesInsert insert;
  try {
    insert = GenesInsertFor(format, genes);
  } catch (const EPictureGenesError& error) {
    fail(error.what());
  }
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* file = open_memstream(&buffer, &size);
  if (!file) fail(std::strerror(errno));
  const std::string reason = WriteImageTo(file, bitmap, format, insert);
  const bool closed = std::fclose(file) == 0;
  // open_memstream settles buffer and size only on a flush or close, so the bytes are copied after
  // fclose.
  std::string bytes(buffer != nullptr ? buffer : "", buffer != nullptr ? size : 0);
  // The memory belongs to the caller once the stream is closed, and is freed before either fail
  // below can throw.
  std::free(buffer);
  if (!reason.empty()) fail(reason);
  if (!closed) fail("out of memory");
  return bytes;
}
