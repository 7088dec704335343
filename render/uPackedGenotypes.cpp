#include "uPackedGenotypes.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <utility>

#include "uGenerationHistory.h"
#include "uNEATStrFunctions.h"

namespace {
// The three flags share one byte, so an input node that is also the bias stores 5. Packings kept
// in storage depend on these values.
constexpr std::uint8_t InputFlag = 1;
constexpr std::uint8_t OutputFlag = 2;
constexpr std::uint8_t BiasFlag = 4;

// Writes into room made once: a grid of large networks is hundreds of
// thousands of small values.
class TWriter {
 public:
  explicit TWriter(std::size_t size) : FText(size, '\0') {}
  template <typename T>
  void Put(T value) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (FText.size() - FPosition < sizeof(T)) FText.resize(FPosition + sizeof(T));
    std::memcpy(FText.data() + FPosition, &value, sizeof(T));
    FPosition += sizeof(T);
  }
  std::string Text() {
    FText.resize(FPosition);
    return std::move(FText);
  }

 private:
  std::string FText;
  std::size_t FPosition = 0;
};

class TReader {
 public:
  explicit TReader(const std::string& text) : FText(text) {}
  template <typename T>
  T Get() {
    if (FText.size() - FPosition < sizeof(T))
      throw EConvertError("The packed genotypes end too early");
    T value;
    std::memcpy(&value, FText.data() + FPosition, sizeof(T));
    FPosition += sizeof(T);
    return value;
  }
  std::int32_t GetCount() {
    const auto count = Get<std::int32_t>();
    // Every gene takes more than one byte, so no count can exceed what is left.
    if (count < 0 || static_cast<std::size_t>(count) > FText.size() - FPosition)
      throw EConvertError("The packed genotypes hold a wrong count");
    return count;
  }
  bool AtEnd() const { return FPosition == FText.size(); }

 private:
  // Only a reference: the text must outlive the reader, as raw does in Unpack.
  const std::string& FText;
  std::size_t FPosition = 0;
};

// Searches the registry for the function's place; -1 stands for no function, and also for one the
// registry does not hold. The number means the same on unpacking only while the registry keeps its
// order.
std::int32_t TransferFunctionIndex(const TTransferFunction* function) {
  if (function && TransferFunctionList)
    for (int index = 0; index < TransferFunctionList->Count(); ++index)
      if ((*TransferFunctionList)[index] == function) return index;
  return -1;
}

// A node takes 4 + 1 + 8 + 4 = 17 bytes and a connection 4 x 4 + 1 + 8 = 25. With the two counts
// and MaxNodeDepth, a genotype of 2 nodes and 1 connection packs to 34 + 25 + 12 = 71 bytes.
void PutGenotype(TWriter& out, const TGenotype& genotype) {
  out.Put<std::int32_t>(genotype.NodeList.Count());
  for (const TNode* node : genotype.NodeList) {
    out.Put<std::int32_t>(node->ID);
    out.Put<std::uint8_t>(static_cast<std::uint8_t>((node->IsInput ? InputFlag : 0) |
                                                    (node->IsOutput ? OutputFlag : 0) |
                                                    (node->IsBias ? BiasFlag : 0)));
    out.Put<double>(node->YPos);
    out.Put<std::int32_t>(TransferFunctionIndex(node->TransferFunction));
  }
  out.Put<std::int32_t>(genotype.ConnectList.Count());
  for (const TConnect* connect : genotype.ConnectList) {
    out.Put<std::int32_t>(connect->InnovationID);
    out.Put<std::int32_t>(connect->TailNodeID);
    out.Put<std::int32_t>(connect->HeadNodeID);
    out.Put<std::int32_t>(connect->Delay);
    out.Put<std::uint8_t>(connect->Enabled ? 1 : 0);
    out.Put<double>(connect->Weight);
  }
  out.Put<std::int32_t>(genotype.MaxNodeDepth);
}

TTransferFunction* TransferFunctionAt(std::int32_t index) {
  if (index == -1) return nullptr;
  if (!TransferFunctionList || index < 0 || index >= TransferFunctionList->Count())
    throw EConvertError(Format("The packed genotypes name transfer function number %d, which is "
                               "not registered (%d are)",
                               index, TransferFunctionList ? TransferFunctionList->Count() : 0));
  return (*TransferFunctionList)[index];
}

std::unique_ptr<TGenotype> GetGenotype(TReader& in, TNEATPopulation* population) {
  auto genotype = std::make_unique<TGenotype>(population);
  const std::int32_t nodes = in.GetCount();
  genotype->NodeList.Reserve(nodes);
  for (std::int32_t i = 0; i < nodes; ++i) {
    // Held by a unique_ptr until the list takes it, so a read that throws halfway through a node
    // frees it.
    auto node = std::make_unique<TNode>(genotype.get());
    node->ID = in.Get<std::int32_t>();
    const auto flags = in.Get<std::uint8_t>();
    node->IsInput = (flags & InputFlag) != 0;
    node->IsOutput = (flags & OutputFlag) != 0;
    node->IsBias = (flags & BiasFlag) != 0;
    node->YPos = in.Get<double>();
    node->TransferFunction = TransferFunctionAt(in.Get<std::int32_t>());
    genotype->NodeList.Add(node.release());
  }
  const std::int32_t connects = in.GetCount();
  genotype->ConnectList.Reserve(connects);
  for (std::int32_t i = 0; i < connects; ++i) {
    auto connect = std::make_unique<TConnect>(genotype.get());
    connect->InnovationID = in.Get<std::int32_t>();
    connect->TailNodeID = in.Get<std::int32_t>();
    connect->HeadNodeID = in.Get<std::int32_t>();
    connect->SetDelay(in.Get<std::int32_t>());
    connect->Enabled = in.Get<std::uint8_t>() != 0;
    connect->Weight = in.Get<double>();
    genotype->ConnectList.Add(connect.release());
  }
  genotype->MaxNodeDepth = in.Get<std::int32_t>();
  genotype->PreparePhenotype();
  return genotype;
}

// Walks one genotype as GetGenotype reads it, making nothing.
void SkipGenotype(TReader& in) {
  const std::int32_t nodes = in.GetCount();
  for (std::int32_t i = 0; i < nodes; ++i) {
    in.Get<std::int32_t>();
    in.Get<std::uint8_t>();
    in.Get<double>();
    TransferFunctionAt(in.Get<std::int32_t>());
  }
  const std::int32_t connects = in.GetCount();
  for (std::int32_t i = 0; i < connects; ++i) {
    for (int field = 0; field < 4; ++field) in.Get<std::int32_t>();
    in.Get<std::uint8_t>();
    in.Get<double>();
  }
  in.Get<std::int32_t>();
}

// A raw size no grid of networks comes near: a damaged size must not make the
// reader ask for gigabytes.
constexpr std::uint32_t MaxRawSize = 64u << 20;

// Against a reference the history keeps for good: worth a slower level,
// though not the slowest, which costs twice the time for under 1% less.
int LevelFor(const std::string& reference) {
  return reference.empty() ? Z_BEST_SPEED : Z_DEFAULT_COMPRESSION;
}

// zlib looks back at most 32 KB, so a dictionary longer than that helps only
// with its end. Against a reference longer than a piece's dictionary, the
// genes are compressed in pieces, each against the part of the reference
// where its own genes stand: a packing of large networks then costs about
// what its changes cost, as one of small networks does.
constexpr std::size_t PieceSize = 8 << 10;
constexpr std::size_t PieceDictionarySize = 24 << 10;
// Mark a packing in pieces, and one kept uncompressed: no zlib stream starts
// with either byte.
constexpr char PiecesMark = '\0';
constexpr char PlainMark = '\1';

struct TPiece {
  std::size_t Begin = 0;
  std::size_t Size = 0;
  std::string_view Dictionary;
};

// Piece Index of a packing of RawSize bytes against Reference: where its
// bytes go, and the part of the reference at the same share of its length,
// with a third of the dictionary before it for genes added or removed.
TPiece PieceAt(std::size_t index, std::size_t rawSize, std::string_view reference) {
  TPiece piece;
  piece.Begin = index * PieceSize;
  piece.Size = std::min(PieceSize, rawSize - piece.Begin);
  const std::size_t mapped =
      static_cast<std::size_t>(static_cast<unsigned long long>(piece.Begin) * reference.size() /
                               std::max<std::size_t>(rawSize, 1));
  std::size_t start = mapped > PieceDictionarySize / 3 ? mapped - PieceDictionarySize / 3 : 0;
  start = std::min(start, reference.size() - PieceDictionarySize);
  piece.Dictionary = reference.substr(start, PieceDictionarySize);
  return piece;
}

bool InPieces(const std::string& reference) {
  return reference.size() > PieceDictionarySize;
}

// Appends one zlib stream of Bytes, against Dictionary when there is one.
void Deflate(z_stream& stream, std::string_view bytes, std::string_view dictionary,
             std::string& packed) {
  const std::size_t start = packed.size();
  packed.resize(start + deflateBound(&stream, static_cast<uLong>(bytes.size())));
  if (!dictionary.empty() &&
      deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(dictionary.data()),
                           static_cast<uInt>(dictionary.size())) != Z_OK)
    throw EConvertError("The genotypes could not be packed");
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(packed.data() + start);
  stream.avail_out = static_cast<uInt>(packed.size() - start);
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
    throw EConvertError("The genotypes could not be packed");
  packed.resize(packed.size() - stream.avail_out);
}

// Inflates one zlib stream from the packing's next bytes into exactly Size
// bytes at Out; the stream must name Dictionary by its checksum when it was
// made against one, so that another reference fails here.
bool Inflate(z_stream& stream, char* out, std::size_t size, std::string_view dictionary) {
  stream.next_out = reinterpret_cast<Bytef*>(out);
  stream.avail_out = static_cast<uInt>(size);
  int result = inflate(&stream, Z_FINISH);
  if (result == Z_NEED_DICT) {
    result = dictionary.empty()
                 ? Z_DATA_ERROR
                 : inflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(dictionary.data()),
                                        static_cast<uInt>(dictionary.size()));
    if (result == Z_OK) result = inflate(&stream, Z_FINISH);
  }
  return result == Z_STREAM_END;
}

// Frees a zlib stream whatever leaves its scope.
template <int (*End)(z_stream*)>
struct TStreamEnd {
  z_stream& Stream;
  ~TStreamEnd() { End(&Stream); }
};

std::string Compressed(const std::string& raw, const std::string& reference, int level) {
  z_stream stream{};
  if (deflateInit(&stream, level) != Z_OK) throw EConvertError("The genotypes could not be packed");
  const TStreamEnd<deflateEnd> end{stream};
  const auto rawSize = static_cast<std::uint32_t>(raw.size());
  std::string packed(sizeof(rawSize), '\0');
  std::memcpy(packed.data(), &rawSize, sizeof(rawSize));
  if (!InPieces(reference)) {
    Deflate(stream, raw, reference, packed);
    return packed;
  }
  packed += PiecesMark;
  for (std::size_t index = 0; index * PieceSize < raw.size(); ++index) {
    const TPiece piece = PieceAt(index, raw.size(), reference);
    if (index > 0 && deflateReset(&stream) != Z_OK)
      throw EConvertError("The genotypes could not be packed");
    Deflate(stream, std::string_view(raw).substr(piece.Begin, piece.Size), piece.Dictionary,
            packed);
  }
  return packed;
}

std::string Uncompressed(const std::string& packed, const std::string& reference) {
  std::uint32_t rawSize = 0;
  if (packed.size() < sizeof(rawSize)) throw EConvertError("The packed genotypes end too early");
  std::memcpy(&rawSize, packed.data(), sizeof(rawSize));
  // Nor can deflate make more than 1,032 bytes of one, dictionary or not.
  if (rawSize > MaxRawSize || rawSize > 1032ull * packed.size() + 64)
    throw EConvertError("The packed genotypes are damaged");
  const char mark = packed.size() > sizeof(rawSize) ? packed[sizeof(rawSize)] : PiecesMark;
  if (mark == PlainMark) {
    if (!reference.empty() || packed.size() != sizeof(rawSize) + 1 + rawSize)
      throw EConvertError("The packed genotypes are damaged");
    return packed.substr(sizeof(rawSize) + 1);
  }
  const bool inPieces = packed.size() > sizeof(rawSize) && mark == PiecesMark;
  if (inPieces && !InPieces(reference)) throw EConvertError("The packed genotypes are damaged");
  // Leave one byte spare, so that a stream longer than its stated size shows.
  std::string raw(rawSize + 1, '\0');
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) throw EConvertError("The packed genotypes are damaged");
  const TStreamEnd<inflateEnd> end{stream};
  const std::size_t start = sizeof(rawSize) + (inPieces ? 1 : 0);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data() + start));
  stream.avail_in = static_cast<uInt>(packed.size() - start);
  if (!inPieces) {
    if (!Inflate(stream, raw.data(), raw.size(), reference) || stream.total_out != rawSize ||
        stream.avail_in != 0)
      throw EConvertError("The packed genotypes are damaged");
  } else {
    for (std::size_t index = 0; index * PieceSize < rawSize; ++index) {
      const TPiece piece = PieceAt(index, rawSize, reference);
      if ((index > 0 && inflateReset(&stream) != Z_OK) ||
          !Inflate(stream, raw.data() + piece.Begin, piece.Size, piece.Dictionary) ||
          stream.avail_out != 0)
        throw EConvertError("The packed genotypes are damaged");
    }
    if (stream.avail_in != 0) throw EConvertError("The packed genotypes are damaged");
  }
  raw.resize(rawSize);
  return raw;
}

// What PutGenotype writes for Genotype.
std::size_t PackedSize(const TGenotype& genotype) {
  constexpr std::size_t NodeSize = 2 * sizeof(std::int32_t) + 1 + sizeof(double);
  constexpr std::size_t ConnectSize = 4 * sizeof(std::int32_t) + 1 + sizeof(double);
  return 3 * sizeof(std::int32_t) + NodeSize * static_cast<std::size_t>(genotype.NodeList.Count()) +
         ConnectSize * static_cast<std::size_t>(genotype.ConnectList.Count());
}

std::string Uncompressed(const std::vector<const TGenotype*>& genotypes) {
  std::size_t size = 0;
  for (const TGenotype* genotype : genotypes) size += PackedSize(*genotype);
  TWriter out(size);
  for (const TGenotype* genotype : genotypes) PutGenotype(out, *genotype);
  return out.Text();
}
}  // namespace

TPackedGenotypes TPackedGenotypes::Pack(const std::vector<const TGenotype*>& genotypes) {
  return Pack(genotypes, std::string());
}

TPackedGenotypes TPackedGenotypes::Pack(const std::vector<const TGenotype*>& genotypes,
                                        const std::string& reference) {
  return FromRaw(static_cast<int>(genotypes.size()), Raw(genotypes), reference);
}

std::string TPackedGenotypes::Raw(const std::vector<const TGenotype*>& genotypes) {
  return ::Uncompressed(genotypes);
}

TPackedGenotypes TPackedGenotypes::FromRaw(int count, const std::string& raw,
                                           const std::string& reference) {
  TPackedGenotypes packed;
  packed.FCount = count;
  packed.FBytes = Compressed(raw, reference, LevelFor(reference));
  return packed;
}

TPackedGenotypes TPackedGenotypes::FromRawUncompressed(int count, const std::string& raw) {
  TPackedGenotypes packed;
  packed.FCount = count;
  const auto rawSize = static_cast<std::uint32_t>(raw.size());
  packed.FBytes.resize(sizeof(rawSize));
  std::memcpy(packed.FBytes.data(), &rawSize, sizeof(rawSize));
  packed.FBytes += PlainMark;
  packed.FBytes += raw;
  return packed;
}

void TPackedGenotypes::CheckRaw(int count, const std::string& raw) {
  TReader in(raw);
  for (int i = 0; i < count; ++i) SkipGenotype(in);
  if (!in.AtEnd()) throw EConvertError("The packed genotypes hold more than their count");
}

std::size_t TPackedGenotypes::RawSize() const {
  std::uint32_t rawSize = 0;
  if (FBytes.size() >= sizeof(rawSize)) std::memcpy(&rawSize, FBytes.data(), sizeof(rawSize));
  return rawSize;
}

bool TPackedGenotypes::SameGenes(const TPackedGenotypes& other) const {
  return FCount == other.FCount &&
         (FBytes == other.FBytes || Uncompressed() == other.Uncompressed());
}

std::string TPackedGenotypes::Uncompressed(const std::string& reference) const {
  return ::Uncompressed(FBytes, reference);
}

TPackedGenotypes TPackedGenotypes::FromBytes(int count, std::string bytes) {
  TPackedGenotypes packed;
  packed.FCount = count;
  packed.FBytes = std::move(bytes);
  return packed;
}

std::vector<std::unique_ptr<TGenotype>> TPackedGenotypes::Unpack(
    TNEATPopulation* population, const std::string& reference) const {
  // A node's constructor draws a transfer function, which the packing replaces.
  const TRandomGeneratorScope generator;
  const std::string raw = ::Uncompressed(FBytes, reference);
  TReader in(raw);
  std::vector<std::unique_ptr<TGenotype>> genotypes;
  // If a genotype fails to read, the exception frees those already in the vector, so the caller
  // gets all of them or none.
  for (int i = 0; i < FCount; ++i) genotypes.push_back(GetGenotype(in, population));
  // A count of 1 for bytes that hold two genotypes stops here; a count of 3 fails earlier, when
  // GetCount finds nothing left.
  if (!in.AtEnd()) throw EConvertError("The packed genotypes hold more than their count");
  return genotypes;
}
