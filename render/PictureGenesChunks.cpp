// The genes' chunks and segments as the image writers insert them, and the
// compression they share.
#include <zlib.h>

#include <cstring>

#include "uNEATStrFunctions.h"
#include "uPictureGenesChunks.h"
#include "uPictureGenesFormat.h"

namespace {

// A JPEG segment holds at most 65533 bytes after its length.
constexpr std::size_t JpegSegmentData = 65533;
// What is left for compressed genes after the prefix and two bytes, the segment's number and the
// segment count.
constexpr std::size_t JpegPieceSize = JpegSegmentData - JpegGenesPrefixSize - 2;
// Number and count are stored in one byte each.
constexpr std::size_t MaxJpegSegments = 255;

void CheckGenesSize(std::size_t size, const char* what) {
  if (size > MaxPictureGenesBytes)
    throw EPictureGenesError(Format(
        "The picture's genes are %s %.1f MB, more than the %d MB a "
        "picture can carry",
        what, static_cast<double>(size) / (1 << 20), static_cast<int>(MaxPictureGenesBytes >> 20)));
}

}  // namespace

namespace genes_detail {

// The size is checked twice: deflate can make data that does not compress slightly larger than it
// was.
std::string CompressedGenes(std::string_view genes) {
  CheckGenesSize(genes.size(), "");
  // An upper bound for the buffer; compress2 then sets size to the length really written, and the
  // string is cut to it.
  uLongf size = compressBound(static_cast<uLong>(genes.size()));
  std::string packed(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                reinterpret_cast<const Bytef*>(genes.data()), static_cast<uLong>(genes.size()),
                Z_BEST_COMPRESSION) != Z_OK)
    throw EPictureGenesError("The picture's genes could not be compressed");
  packed.resize(size);
  CheckGenesSize(packed.size(), "compressed");
  return packed;
}

// Inflates 16 KB at a time and tests the total after each step, so the result never grows more
// than one buffer past the limit, however far a small input expands.
std::string UnpackedGenes(std::string_view packed) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) throw EPictureGenesError("zlib could not start");
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  stream.avail_in = static_cast<uInt>(packed.size());
  std::string genes;
  char buffer[1 << 14];
  int result = Z_OK;
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    result = inflate(&stream, Z_NO_FLUSH);
    genes.append(buffer, sizeof buffer - stream.avail_out);
    if (genes.size() > MaxPictureGenesBytes) {
      inflateEnd(&stream);
      throw EPictureGenesError(
          Format("The picture's genes unpack to more than the %d MB a "
                 "picture can carry; they are not read",
                 static_cast<int>(MaxPictureGenesBytes >> 20)));
    }
    // Input used up before the stream's end: the chunk was cut short.
    if (result == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) result = Z_BUF_ERROR;
  }
  // msg is null when the loop above set Z_BUF_ERROR itself for a stream that was cut short.
  const std::string reason = stream.msg != nullptr ? stream.msg : "the stream ends early";
  inflateEnd(&stream);
  if (result != Z_STREAM_END)
    throw EPictureGenesError("The picture's genes are damaged: they do not unpack (" + reason +
                             ")");
  return genes;
}

}  // namespace genes_detail

// Builds the data of an iTXt chunk without length, type or checksum. PngGenesText reads the same
// layout back.
std::string PngGenesChunkData(std::string_view genes) {
  std::string data = PictureGenesKeyword;
  // Keyword end, compressed, zlib, no language, no translated keyword.
  data.append({'\0', '\1', '\0', '\0', '\0'});
  data += genes_detail::CompressedGenes(genes);
  return data;
}

std::vector<std::string> JpegGenesSegments(std::string_view genes) {
  const std::string packed = genes_detail::CompressedGenes(genes);
  // Rounds up: JpegPieceSize + 1 bytes give 2 * JpegPieceSize / JpegPieceSize = 2 segments, the
  // second with one byte.
  const std::size_t count = (packed.size() + JpegPieceSize - 1) / JpegPieceSize;
  if (count > MaxJpegSegments)
    throw EPictureGenesError("The picture's genes need more than 255 JPEG segments");
  std::vector<std::string> segments;
  for (std::size_t index = 0; index < count; ++index) {
    std::string segment(JpegGenesPrefix, JpegGenesPrefixSize);
    // Numbers start at 1; FindJpegGenes rejects 0 and uses the numbers to restore the order.
    segment += static_cast<char>(index + 1);
    segment += static_cast<char>(count);
    // append stops at the end of packed, so the last piece may be shorter.
    segment.append(packed, index * JpegPieceSize, JpegPieceSize);
    segments.push_back(std::move(segment));
  }
  return segments;
}

std::string WebPGenesChunkData(std::string_view genes) {
  return genes_detail::CompressedGenes(genes);
}
