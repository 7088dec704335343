#include "uPackedGenotypes.h"

#include <zlib.h>

#include <cstring>
#include <type_traits>
#include <utility>

#include "uGenerationHistory.h"
#include "uNEATStrFunctions.h"

namespace {
constexpr std::uint8_t InputFlag = 1;
constexpr std::uint8_t OutputFlag = 2;
constexpr std::uint8_t BiasFlag = 4;

class TWriter {
 public:
  template <typename T>
  void Put(T value) {
    static_assert(std::is_trivially_copyable_v<T>);
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    FText.append(bytes, sizeof(T));
  }
  const std::string& Text() const { return FText; }

 private:
  std::string FText;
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
  const std::string& FText;
  std::size_t FPosition = 0;
};

std::int32_t TransferFunctionIndex(const TTransferFunction* function) {
  if (function && TransferFunctionList)
    for (int index = 0; index < TransferFunctionList->Count(); ++index)
      if ((*TransferFunctionList)[index] == function) return index;
  return -1;
}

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
    throw EConvertError(
        Format("The packed genotypes name transfer function number %d, which is "
               "not registered (%d are)",
               index, TransferFunctionList ? TransferFunctionList->Count() : 0));
  return (*TransferFunctionList)[index];
}

std::unique_ptr<TGenotype> GetGenotype(TReader& in, TNEATPopulation* population) {
  auto genotype = std::make_unique<TGenotype>(population);
  const std::int32_t nodes = in.GetCount();
  genotype->NodeList.Reserve(nodes);
  for (std::int32_t i = 0; i < nodes; ++i) {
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

// A raw size no grid of networks comes near: a damaged size must not make the
// reader ask for gigabytes.
constexpr std::uint32_t MaxRawSize = 64u << 20;

std::string Compressed(const std::string& raw, const std::string& reference) {
  z_stream stream{};
  // Against a reference the history keeps for good: worth a slower level,
  // though not the slowest, which costs twice the time for under 1% less.
  if (deflateInit(&stream, reference.empty() ? Z_BEST_SPEED : Z_DEFAULT_COMPRESSION) != Z_OK)
    throw EConvertError("The genotypes could not be packed");
  const auto rawSize = static_cast<std::uint32_t>(raw.size());
  std::string packed(sizeof(rawSize) + deflateBound(&stream, static_cast<uLong>(raw.size())), '\0');
  std::memcpy(packed.data(), &rawSize, sizeof(rawSize));
  if (!reference.empty() &&
      deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(reference.data()),
                           static_cast<uInt>(reference.size())) != Z_OK) {
    deflateEnd(&stream);
    throw EConvertError("The genotypes could not be packed");
  }
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
  stream.avail_in = static_cast<uInt>(raw.size());
  stream.next_out = reinterpret_cast<Bytef*>(packed.data() + sizeof(rawSize));
  stream.avail_out = static_cast<uInt>(packed.size() - sizeof(rawSize));
  const int result = deflate(&stream, Z_FINISH);
  const auto size = stream.total_out;
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw EConvertError("The genotypes could not be packed");
  packed.resize(sizeof(rawSize) + size);
  return packed;
}

std::string Uncompressed(const std::string& packed, const std::string& reference) {
  std::uint32_t rawSize = 0;
  if (packed.size() < sizeof(rawSize)) throw EConvertError("The packed genotypes end too early");
  std::memcpy(&rawSize, packed.data(), sizeof(rawSize));
  // Nor can deflate make more than 1,032 bytes of one, dictionary or not.
  if (rawSize > MaxRawSize || rawSize > 1032ull * packed.size() + 64)
    throw EConvertError("The packed genotypes are damaged");
  // Leave one byte spare, so that a stream longer than its stated size shows.
  std::string raw(rawSize + 1, '\0');
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) throw EConvertError("The packed genotypes are damaged");
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data() + sizeof(rawSize)));
  stream.avail_in = static_cast<uInt>(packed.size() - sizeof(rawSize));
  stream.next_out = reinterpret_cast<Bytef*>(raw.data());
  stream.avail_out = static_cast<uInt>(raw.size());
  int result = inflate(&stream, Z_FINISH);
  if (result == Z_NEED_DICT) {
    // The stream names its dictionary by checksum: another reference fails here.
    result = reference.empty()
                 ? Z_DATA_ERROR
                 : inflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(reference.data()),
                                        static_cast<uInt>(reference.size()));
    if (result == Z_OK) result = inflate(&stream, Z_FINISH);
  }
  const auto size = stream.total_out;
  inflateEnd(&stream);
  if (result != Z_STREAM_END || size != rawSize)
    throw EConvertError("The packed genotypes are damaged");
  raw.resize(rawSize);
  return raw;
}

std::string Uncompressed(const std::vector<const TGenotype*>& genotypes) {
  TWriter out;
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
  packed.FBytes = Compressed(raw, reference);
  return packed;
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
  for (int i = 0; i < FCount; ++i) genotypes.push_back(GetGenotype(in, population));
  if (!in.AtEnd()) throw EConvertError("The packed genotypes hold more than their count");
  return genotypes;
}
