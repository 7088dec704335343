// Where a picture the program writes keeps its genes, and finding them again
// without decoding a pixel. The genes are a text (the network XML of
// store/uPictureGenes.h) kept zlib-compressed:
//
// - PNG: an iTXt chunk with the keyword "org.visaro.genes", compressed, right
//   after IHDR, so a reader finds it in the first bytes of any size of file;
// - JPEG: APP15 segments after the JFIF header, each beginning with
//   "org.visaro.genes", a zero byte, its number from 1 and the count of
//   segments (more than one when the compressed genes pass 64 KB);
// - WebP: a chunk "VGEN" of the RIFF container, which WebP readers skip and
//   the format asks editors to keep;
// - MP4 (an animation): the file's comment tag (moov/udta/meta/ilst/\xA9cmt),
//   uncompressed, as FFmpeg writes it.
//
// BMP has no place for them. Everything else in the file stays as the image
// library writes it without genes.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class TPictureFormat { pfUnknown, pfPNG, pfJPEG, pfWebP, pfBMP, pfMP4 };

// The format by the file's first 12 bytes (fewer give pfUnknown).
TPictureFormat PictureFormatOf(std::string_view head);
// "PNG", "JPEG", "WebP", "BMP", "MP4", or "unknown".
std::string PictureFormatName(TPictureFormat format);

inline constexpr const char* PictureGenesKeyword = "org.visaro.genes";
inline constexpr unsigned char JpegGenesMarker = 0xEF;  // APP15
inline constexpr char WebPGenesFourcc[5] = "VGEN";

// Genes larger than this, compressed or not, are neither written nor read:
// a network with a hundred thousand links stays well below it, and a
// damaged or hostile size cannot make a reader take more memory.
inline constexpr std::size_t MaxPictureGenesBytes = std::size_t{16} << 20;

// The genes of a picture are damaged, too large, or cannot be read; the text
// says which, in words for the user.
class EPictureGenesError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The picture carries no genes (or it is a BMP, which cannot).
class ENoPictureGenes : public EPictureGenesError {
 public:
  explicit ENoPictureGenes(TPictureFormat format)
      : EPictureGenesError("This picture holds no Visaro network"), FFormat(format) {}
  TPictureFormat Format() const { return FFormat; }

 private:
  TPictureFormat FFormat;
};

// ---- Writing: what the image writers insert. Each throws
// EPictureGenesError for genes above MaxPictureGenesBytes.

// The data of the PNG iTXt chunk (without its length, type and CRC).
std::string PngGenesChunkData(std::string_view genes);
// The data of each JPEG APP15 segment (without its marker and length).
std::vector<std::string> JpegGenesSegments(std::string_view genes);
// The data of the WebP chunk VGEN (without its header).
std::string WebPGenesChunkData(std::string_view genes);

// ---- Reading.

// Bytes read at any place, from a file or from memory. Read throws
// EPictureGenesError when the bytes cannot be read.
class TPictureBytes {
 public:
  virtual ~TPictureBytes() = default;
  virtual std::uint64_t Size() const = 0;
  // Count bytes from Offset; fewer at the end.
  virtual std::string Read(std::uint64_t offset, std::size_t count) const = 0;
};

class TPictureMemory : public TPictureBytes {
 public:
  explicit TPictureMemory(std::string_view bytes) : FBytes(bytes) {}
  std::uint64_t Size() const override { return FBytes.size(); }
  std::string Read(std::uint64_t offset, std::size_t count) const override;

 private:
  std::string_view FBytes;
};

// A regular file, read with pread: a picture of any size costs a few reads,
// and small reads (chunk headers) come from a block of 4 KB kept from the
// read before, so that a picture of many tiny chunks is walked quickly too.
// The constructor throws EPictureGenesError naming the file when it cannot
// be opened or is no regular file (a folder, a FIFO, a device).
class TPictureFile : public TPictureBytes {
 public:
  explicit TPictureFile(const std::string& fileName);
  ~TPictureFile() override;
  TPictureFile(const TPictureFile&) = delete;
  TPictureFile& operator=(const TPictureFile&) = delete;
  std::uint64_t Size() const override { return FSize; }
  std::string Read(std::uint64_t offset, std::size_t count) const override;

 private:
  std::string FFileName;
  int FDescriptor = -1;
  std::uint64_t FSize = 0;
  mutable std::string FBlock;
  mutable std::uint64_t FBlockStart = 0;

  std::string ReadFromFile(std::uint64_t offset, std::size_t count) const;
};

struct TFoundGenes {
  TPictureFormat Format = TPictureFormat::pfUnknown;
  // The genes' text; none when the picture carries none.
  std::optional<std::string> Genes;
  // Where the genes' chunks or segments lie, each as offset and length,
  // headers included; none for an MP4, whose comment stays where it is.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> Places;
};

// Walks the PNG chunks, the JPEG segments up to the first scan, the RIFF
// chunks of a WebP or the boxes of an MP4, and unpacks the genes found (an
// MP4 comment that is no network XML is no genes). A picture of no known
// format has Format pfUnknown. Damaged genes (a wrong checksum, a segment
// missing, a stream that does not unpack, more than MaxPictureGenesBytes)
// throw EPictureGenesError; a picture that is damaged elsewhere, or ends
// early, gives the genes found before the damage, if any.
TFoundGenes FindPictureGenes(const TPictureBytes& picture);

// The picture's bytes without its genes: for a PNG or JPEG what the writer
// writes without genes, for a WebP also with the RIFF size put back; an MP4
// as it is.
std::string WithoutPictureGenes(std::string_view picture);
