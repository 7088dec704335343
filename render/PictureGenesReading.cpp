// Finding the genes in a picture: the container's chunks or segments are
// walked by their headers, so that a picture of any size costs a few small
// reads, and only the genes' own bytes are read whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>

#include "uNEATStrFunctions.h"
#include "uPictureGenesChunks.h"
#include "uPictureGenesFormat.h"

namespace {

// An iTXt keyword has at most 79 bytes and its zero byte.
constexpr std::size_t PngKeywordBytes = 80;

// Needs at least four bytes. The cast to unsigned char keeps bytes from 0x80 up from being
// sign-extended over the higher bits. The bytes 00 00 01 02 give 258.
std::uint32_t BigEndian32(std::string_view bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
  return value;
}

// Goes from the last byte to the first, so 02 01 00 00 gives 258.
std::uint32_t LittleEndian32(std::string_view bytes) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
  return value;
}

std::size_t BigEndian16(std::string_view bytes) {
  return static_cast<std::size_t>(static_cast<unsigned char>(bytes[0])) << 8 |
         static_cast<unsigned char>(bytes[1]);
}

[[noreturn]] void Damaged(const std::string& reason) {
  throw EPictureGenesError("The picture's genes are damaged: " + reason);
}

void CheckChunkSize(std::uint64_t size) {
  // The allowance beyond the genes covers the keyword with its zero byte, the two compression
  // bytes and the ends of two empty language fields. Callers test the size a header announces
  // before reading that much into memory.
  if (size > MaxPictureGenesBytes + PngKeywordBytes + 4)
    throw EPictureGenesError(Format(
        "The picture's genes take %.1f MB, more than the %d MB a "
        "picture can carry; they are not read",
        static_cast<double>(size) / (1 << 20), static_cast<int>(MaxPictureGenesBytes >> 20)));
}

// Reads Count bytes at Offset, all of them or EPictureGenesError.
std::string ReadWhole(const TPictureBytes& picture, std::uint64_t offset, std::uint64_t count) {
  // The offset is tested first, so the subtraction cannot wrap below zero, and no sum of offset
  // and count can overflow.
  if (offset > picture.Size() || count > picture.Size() - offset)
    Damaged("the picture ends inside them");
  return picture.Read(offset, static_cast<std::size_t>(count));
}

// ---- PNG: length, type, data, CRC; the genes are an iTXt chunk.

// The text of an iTXt chunk's data after its keyword.
std::string PngGenesText(std::string_view data) {
  // FindPngGenes has already matched the keyword and its zero byte, so the data is at least this
  // long.
  data.remove_prefix(std::strlen(PictureGenesKeyword) + 1);
  if (data.size() < 2) Damaged("the text chunk ends after its keyword");
  const bool compressed = data[0] != 0;
  // Method 0, zlib's deflate, is the one PNG defines; the byte is ignored for uncompressed text.
  if (compressed && data[1] != 0) Damaged("the text chunk names an unknown compression");
  data.remove_prefix(2);
  for (int field = 0; field < 2; ++field) {  // language, translated keyword
    const std::size_t end = data.find('\0');
    if (end == std::string_view::npos) Damaged("the text chunk lacks its language fields");
    // An empty field, as PngGenesChunkData writes it, is just its zero byte, so each pass then
    // removes one byte.
    data.remove_prefix(end + 1);
  }
  return compressed ? genes_detail::UnpackedGenes(data) : std::string(data);
}

void FindPngGenes(const TPictureBytes& picture, TFoundGenes& found) {
  // With the zero byte included, a longer keyword that merely begins with this one does not match.
  const std::string keyword = std::string(PictureGenesKeyword) + '\0';
  // The walk starts after the 8-byte signature. A chunk takes 12 bytes besides its data, so one at
  // 8 with 13 data bytes is followed by the next at 8 + 13 + 12 = 33.
  std::uint64_t at = 8;
  while (at + 12 <= picture.Size()) {
    const std::string head = picture.Read(at, 8);
    const std::uint32_t length = BigEndian32(head);
    const std::string_view type = std::string_view(head).substr(4, 4);
    // Beyond PNG's limit: the walk cannot go on.
    if (length > 0x7FFFFFFFu || type == "IEND") return;
    if (type == "iTXt" &&
        picture.Read(at + 8, std::min<std::size_t>(length, keyword.size())) == keyword) {
      CheckChunkSize(length);
      // Reads from the type to the end of the checksum: 4 bytes of type, the data, 4 bytes of CRC.
      // The CRC covers type and data but not the length field, hence the length + 4 bytes below.
      const std::string chunk = ReadWhole(picture, at + 4, std::uint64_t{length} + 8);
      const std::string_view data = std::string_view(chunk).substr(4, length);
      const uLong crc = crc32_z(0, reinterpret_cast<const Bytef*>(chunk.data()), length + 4);
      if (crc != BigEndian32(std::string_view(chunk).substr(length + 4)))
        Damaged("the checksum of their PNG chunk does not match");
      found.Genes = PngGenesText(data);
      // The place spans the whole chunk with its length and checksum, so that WithoutPictureGenes
      // can cut it out and leave its neighbours intact.
      found.Places.emplace_back(at, std::uint64_t{length} + 12);
      return;
    }
    at += std::uint64_t{length} + 12;
  }
}

// ---- JPEG: markers up to the first scan; the genes are APP15 segments.

void FindJpegGenes(const TPictureBytes& picture, TFoundGenes& found) {
  // Keyed by segment number, so the pieces are joined in the right order even if the file holds
  // them in another.
  std::map<int, std::string> pieces;
  int count = 0;
  // Skips the two bytes of the start-of-image marker.
  std::uint64_t at = 2;
  while (at + 4 <= picture.Size()) {
    const std::string head = picture.Read(at, 4);
    if (static_cast<unsigned char>(head[0]) != 0xFF) break;
    const auto marker = static_cast<unsigned char>(head[1]);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
      at += 2;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) break;  // scan data or the end follow
    const std::size_t length = BigEndian16(std::string_view(head).substr(2));
    // The length counts its own two bytes, so a smaller value is invalid and the next marker
    // cannot be found.
    if (length < 2) break;
    // The segment must have room for the prefix and the number and count bytes that are read
    // below.
    if (marker == JpegGenesMarker && length - 2 >= JpegGenesPrefixSize + 2 &&
        picture.Read(at + 4, JpegGenesPrefixSize) ==
            std::string_view(JpegGenesPrefix, JpegGenesPrefixSize)) {
      const std::string segment = ReadWhole(picture, at + 4, length - 2);
      const int number = static_cast<unsigned char>(segment[JpegGenesPrefixSize]);
      const int total = static_cast<unsigned char>(segment[JpegGenesPrefixSize + 1]);
      if (number < 1 || number > total)
        Damaged(Format("a JPEG segment is numbered %d of %d", number, total));
      if (count != 0 && total != count)
        Damaged(Format("their JPEG segments disagree on their count (%d and %d)", count, total));
      count = total;
      if (!pieces.emplace(number, segment.substr(JpegGenesPrefixSize + 2)).second)
        Damaged(Format("JPEG segment %d of %d comes twice", number, total));
      // The stored length leaves out the two marker bytes, so they are added here.
      found.Places.emplace_back(at, length + 2);
    }
    at += length + 2;
  }
  if (pieces.empty()) return;
  // The numbers are distinct and lie between 1 and count, so having count pieces means that none
  // is missing. Pieces 1 and 3 of 3 give a size of 2 and are refused.
  if (static_cast<int>(pieces.size()) != count)
    Damaged(Format("only %d of their %d JPEG segments are there", static_cast<int>(pieces.size()),
                   count));
  std::string packed;
  for (const auto& [number, piece] : pieces) packed += piece;
  found.Genes = genes_detail::UnpackedGenes(packed);
}

// ---- WebP: RIFF chunks, fourcc and little-endian size, padded to even.

void FindWebPGenes(const TPictureBytes& picture, TFoundGenes& found) {
  // The RIFF size leaves out the first 8 bytes of the file. The smaller value is taken, so a
  // header that claims too much does not lead the walk past the end.
  const std::uint64_t end = std::min<std::uint64_t>(
      picture.Size(), std::uint64_t{LittleEndian32(picture.Read(4, 4))} + 8);
  // Skips "RIFF", the size and "WEBP".
  std::uint64_t at = 12;
  while (at + 8 <= end) {
    const std::string head = picture.Read(at, 8);
    const std::uint32_t size = LittleEndian32(std::string_view(head).substr(4));
    if (std::string_view(head).substr(0, 4) == WebPGenesFourcc) {
      CheckChunkSize(size);
      // The loop condition guarantees at + 8 <= end, so the subtraction cannot wrap.
      if (size > end - at - 8) Damaged("the picture ends inside them");
      found.Genes = genes_detail::UnpackedGenes(ReadWhole(picture, at + 8, size));
      // An odd size is followed by a padding byte: 5 data bytes take 8 + 5 + 1 = 14. The limit
      // matters when the file ends without that byte.
      found.Places.emplace_back(at, std::min<std::uint64_t>(8 + size + (size & 1), end - at));
      return;
    }
    at += std::uint64_t{size} + 8 + (size & 1);
  }
}

// ---- MP4: boxes of a size and a type, the comment's text in a data box
// inside moov/udta/meta/ilst/\xA9cmt.

struct TBox {
  std::uint64_t Start = 0;  // of the content
  // One past the last byte of the content.
  std::uint64_t End = 0;
};

// The first box of the type among those from Start to End.
std::optional<TBox> FindBox(const TPictureBytes& picture, TBox within, std::string_view type) {
  std::uint64_t at = within.Start;
  while (at + 8 <= within.End) {
    // 16 bytes also cover a 64-bit size; near the end of the file the read may return fewer.
    const std::string head = picture.Read(at, 16);
    std::uint64_t size = BigEndian32(head);
    std::uint64_t header = 8;
    // A size of 1 means that the real one follows the type as 64 bits, which makes the header 16
    // bytes long. A size of 0 means that the box reaches to the end of its parent.
    if (size == 1 && head.size() == 16) {
      size = std::uint64_t{BigEndian32(head.substr(8))} << 32 | BigEndian32(head.substr(12));
      header = 16;
    } else if (size == 0) {
      size = within.End - at;
    }
    // A size below the header's could keep the walk from advancing, and one beyond the parent
    // would lead out of it; either ends the search.
    if (size < header || size > within.End - at) return std::nullopt;
    if (std::string_view(head).substr(4, 4) == type) return TBox{at + header, at + size};
    at += size;
  }
  return std::nullopt;
}

void FindMp4Genes(const TPictureBytes& picture, TFoundGenes& found) {
  // The whole file is treated as a box, so the top level is searched like the others. Once a step
  // finds nothing, box stays empty and the remaining types are skipped.
  std::optional<TBox> box = TBox{0, picture.Size()};
  for (const char* type : {"moov", "udta", "meta"})
    if (box) box = FindBox(picture, *box, type);
  if (!box) return;
  // An MP4 meta box has a version and flags before its children; a
  // QuickTime one begins with them.
  if (picture.Read(box->Start + 4, 4) != "hdlr") box->Start += 4;
  // The literal is split after \xA9 because c is a hexadecimal digit and would be read as part of
  // the escape.
  for (const char* type : {"ilst",
                           "\xA9"
                           "cmt",
                           "data"})
    if (box) box = FindBox(picture, *box, type);
  // The data's type and locale come before the text.
  if (!box || box->End - box->Start < 8) return;
  CheckChunkSize(box->End - box->Start);
  std::string text = ReadWhole(picture, box->Start + 8, box->End - box->Start - 8);
  // Another program's comment is not an error: Genes just stays empty.
  if (text.rfind("<?xml", 0) != 0 ||
      text.substr(0, 200).find("<VisaroNetwork") == std::string::npos)
    return;
  found.Genes = std::move(text);
}

}  // namespace

// Twelve bytes are enough to tell the formats apart. The size is tested before the parts at
// offsets 4 and 8 are taken, because substr throws when it starts past the end.
TPictureFormat PictureFormatOf(std::string_view head) {
  if (head.substr(0, 8) == std::string_view("\x89PNG\r\n\x1A\n", 8)) return TPictureFormat::pfPNG;
  if (head.substr(0, 3) == "\xFF\xD8\xFF") return TPictureFormat::pfJPEG;
  if (head.size() >= 12 && head.substr(0, 4) == "RIFF" && head.substr(8, 4) == "WEBP")
    return TPictureFormat::pfWebP;
  if (head.size() >= 12 && head.substr(0, 2) == "BM") return TPictureFormat::pfBMP;
  if (head.size() >= 12 && head.substr(4, 4) == "ftyp") return TPictureFormat::pfMP4;
  return TPictureFormat::pfUnknown;
}

std::string PictureFormatName(TPictureFormat format) {
  switch (format) {
    case TPictureFormat::pfPNG:
      return "PNG";
    case TPictureFormat::pfJPEG:
      return "JPEG";
    case TPictureFormat::pfWebP:
      return "WebP";
    case TPictureFormat::pfBMP:
      return "BMP";
    case TPictureFormat::pfMP4:
      return "MP4";
    case TPictureFormat::pfUnknown:
      break;
  }
  return "unknown";
}

std::string TPictureMemory::Read(std::uint64_t offset, std::size_t count) const {
  // substr would throw for an offset past the end; a read that starts inside but runs over the end
  // returns the bytes there are.
  if (offset >= FBytes.size()) return {};
  return std::string(FBytes.substr(static_cast<std::size_t>(offset), count));
}

TPictureFile::TPictureFile(const std::string& fileName) : FFileName(fileName) {
  FDescriptor = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (FDescriptor < 0)
    throw EPictureGenesError(Format("Cannot open \"%s\": %s", fileName, std::strerror(errno)));
  struct stat status {};
  if (fstat(FDescriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    const bool folder = S_ISDIR(status.st_mode);
    // The destructor does not run when the constructor throws, so the descriptor is closed here.
    close(FDescriptor);
    throw EPictureGenesError(Format(
        folder ? "\"%s\" is a folder, not a file" : "\"%s\" is not a regular file", fileName));
  }
  FSize = static_cast<std::uint64_t>(status.st_size);
}

TPictureFile::~TPictureFile() {
  close(FDescriptor);
}

// Small reads are served from a cached block, which suits the header walks: once the block at 0 is
// loaded, 8 bytes at 8 and at 33 need no system call. Larger reads bypass the block and leave it
// in place. Being const does not make this method free of changes: it replaces FBlock and
// FBlockStart, so threads must not share one object without a lock.
std::string TPictureFile::Read(std::uint64_t offset, std::size_t count) const {
  constexpr std::size_t BlockSize = 4096;
  if (count > BlockSize / 2) return ReadFromFile(offset, count);
  // A range that is only partly in the block reloads it from offset, so the substr below starts at
  // 0. Near the end of the file the block is shorter, and so may the result be.
  if (offset < FBlockStart || offset + count > FBlockStart + FBlock.size()) {
    FBlock = ReadFromFile(offset, BlockSize);
    FBlockStart = offset;
  }
  return FBlock.substr(static_cast<std::size_t>(offset - FBlockStart), count);
}

std::string TPictureFile::ReadFromFile(std::uint64_t offset, std::size_t count) const {
  std::string bytes(count, '\0');
  std::size_t done = 0;
  // pread may return fewer bytes than asked for or be interrupted by a signal, so it is repeated
  // until count is reached or the file ends. At the end of the file the string is cut to what was
  // read.
  while (done < count) {
    const ssize_t read =
        pread(FDescriptor, bytes.data() + done, count - done, static_cast<off_t>(offset + done));
    if (read < 0 && errno == EINTR) continue;
    if (read < 0)
      throw EPictureGenesError(Format("Cannot read \"%s\": %s", FFileName, std::strerror(errno)));
    if (read == 0) break;
    done += static_cast<std::size_t>(read);
  }
  bytes.resize(done);
  return bytes;
}

// Genes stays empty for a picture without genes, while genes that are present but damaged or too
// large throw EPictureGenesError.
TFoundGenes FindPictureGenes(const TPictureBytes& picture) {
  TFoundGenes found;
  found.Format = PictureFormatOf(picture.Read(0, 12));
  switch (found.Format) {
    case TPictureFormat::pfPNG:
      FindPngGenes(picture, found);
      break;
    case TPictureFormat::pfJPEG:
      FindJpegGenes(picture, found);
      break;
    case TPictureFormat::pfWebP:
      FindWebPGenes(picture, found);
      break;
    case TPictureFormat::pfMP4:
      FindMp4Genes(picture, found);
      break;
    case TPictureFormat::pfBMP:
    case TPictureFormat::pfUnknown:
      break;
  }
  return found;
}

std::string WithoutPictureGenes(std::string_view picture) {
  const TFoundGenes found = FindPictureGenes(TPictureMemory(picture));
  std::string bytes(picture);
  // The walks record places in file order, and erasing from the last keeps the earlier offsets
  // valid. With places at 100 and 150 of 50 bytes each, erasing the first one first would move the
  // second to 100.
  for (auto place = found.Places.rbegin(); place != found.Places.rend(); ++place)
    bytes.erase(static_cast<std::size_t>(place->first), static_cast<std::size_t>(place->second));
  if (found.Format == TPictureFormat::pfWebP && !found.Places.empty()) {
    // The RIFF header must match the shorter file. 1000 remaining bytes give 992, or 0x3E0, stored
    // from the low byte up as E0 03 00 00.
    const auto riffSize = static_cast<std::uint32_t>(bytes.size() - 8);
    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>(riffSize >> (8 * i));
  }
  return bytes;
}
