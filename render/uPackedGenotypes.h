// Genotypes packed into a few compressed bytes, for keeping many generations
// in memory: a grid of twelve networks takes a kilobyte or two instead of the
// tens of kilobytes its node and link objects take.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "uNeatClasses.h"

class TPackedGenotypes {
 public:
  TPackedGenotypes() = default;
  // Copies every gene and the layer count; the transfer functions by their
  // place in the registry. Not the fitness: the next evaluation sets it, and
  // the same genes pack to the same bytes whatever clicks they had.
  static TPackedGenotypes Pack(const std::vector<const TGenotype*>& genotypes);

  // The same, compressed against Reference: the uncompressed packing of
  // other genotypes (see Uncompressed), which zlib takes as a preset
  // dictionary, so genes they share cost a few bytes. Unpacking then needs
  // the same Reference.
  static TPackedGenotypes Pack(const std::vector<const TGenotype*>& genotypes,
                               const std::string& reference);
  // The packing before compression, and packing from it: the same bytes as
  // the Pack above.
  static std::string Raw(const std::vector<const TGenotype*>& genotypes);
  static TPackedGenotypes FromRaw(int count, const std::string& raw, const std::string& reference);
  // The packing before compression kept as it is, marked as such: as any
  // other packing to unpack, without the time compressing and inflating
  // take. For grids bred again one after another and kept in memory, where
  // that time matters more than the bytes; never for the history's file.
  static TPackedGenotypes FromRawUncompressed(int count, const std::string& raw);
  // An EConvertError where Unpack would find Raw damaged: fewer or more than
  // Count genotypes, a count beyond the bytes, a transfer function not
  // registered. Makes no genotypes.
  static void CheckRaw(int count, const std::string& raw);
  // The packing before compression; EConvertError when the bytes are
  // damaged or were packed against another reference.
  std::string Uncompressed(const std::string& reference = {}) const;

  // For storing and reading back: the count and the compressed bytes as
  // Bytes gives them; nothing is checked before Unpack.
  static TPackedGenotypes FromBytes(int count, std::string bytes);
  const std::string& Bytes() const { return FBytes; }

  int Count() const { return FCount; }
  // The size of the packing before compression, as the packing says; 0 for
  // an empty one.
  std::size_t RawSize() const;
  // Fresh genotypes of Population, made outside the object cache and with
  // the random generator left where it was; prepared for rendering. A
  // damaged packing or a transfer function no longer registered is an
  // EConvertError.
  std::vector<std::unique_ptr<TGenotype>> Unpack(TNEATPopulation* population,
                                                 const std::string& reference = {}) const;
  bool operator==(const TPackedGenotypes&) const = default;
  // Whether both hold the same genes, compressed alike or not.
  bool SameGenes(const TPackedGenotypes& other) const;

 private:
  int FCount = 0;
  std::string FBytes;
};
