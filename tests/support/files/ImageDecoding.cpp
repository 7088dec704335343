/*
 * Decodes PNG and JPEG bytes into RGB rows of three bytes a pixel without padding, so that
 * pictures of either format can be compared. PNG goes through libpng's simplified API, which
 * reports failure by its return value. JPEG goes through libjpeg, whose fatal errors become a jump
 * back into the decoder. Either way a failure gives a default TDecodedImage.
 */
#include <png.h>

#include <csetjmp>
#include <cstdio>

// After <cstdio>, which jpeglib.h needs but does not include.
#include <jpeglib.h>

#include "uImageDecoding.h"

namespace {

struct TJpegErrors {
  // Must stay the first member: JpegErrorExit casts libjpeg's pointer to Base back to the whole
  // struct.
  jpeg_error_mgr Base;
  std::jmp_buf Jump;
};

void JpegErrorExit(j_common_ptr info) {
  std::longjmp(reinterpret_cast<TJpegErrors*>(info->err)->Jump, 1);
}

}  // namespace

TDecodedImage DecodePngBytes(std::string_view bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {};
  image.format = PNG_FORMAT_RGB;
  TDecodedImage decoded;
  decoded.Rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, decoded.Rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return {};
  }
  decoded.Width = static_cast<int>(image.width);
  decoded.Height = static_cast<int>(image.height);
  return decoded;
}

TDecodedImage DecodeJpegBytes(std::string_view bytes) {
  TDecodedImage decoded;
  jpeg_decompress_struct info{};
  TJpegErrors errors{};
  info.err = jpeg_std_error(&errors.Base);
  errors.Base.error_exit = JpegErrorExit;
  // Set before the first libjpeg call that can fail, since JpegErrorExit jumps here.
  if (setjmp(errors.Jump)) {
    jpeg_destroy_decompress(&info);
    return {};
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  const auto width = static_cast<std::size_t>(info.output_width);
  decoded.Rgb.resize(width * info.output_height * 3);
  while (info.output_scanline < info.output_height) {
    // In a picture 10 pixels wide, row 2 starts at byte 60.
    JSAMPROW row = &decoded.Rgb[info.output_scanline * width * 3];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  decoded.Width = static_cast<int>(info.output_width);
  decoded.Height = static_cast<int>(info.output_height);
  return decoded;
}
