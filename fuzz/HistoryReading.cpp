/*
 * Runs one fuzz input through one of two checks, chosen by its first bytes. Input that starts with
 * the SQLite header is written to a scratch file and opened as a history database, first read-only
 * and then the way the program opens it; other input that is not empty is unpacked as genotypes,
 * packed again and compared. The readers' own errors end a check or skip a generation quietly,
 * while a broken rule is thrown as EFuzzFinding. The transfer functions are registered before
 * either check.
 */
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "uHistoryDatabase.h"
#include "uHistoryFuzzTargets.h"
#include "uNEATMisc.h"
#include "uStoreFuzzTargets.h"
#include "uTransferFunctionClasses.h"

namespace {

namespace fs = std::filesystem;

// Enough to reach every table without one input taking seconds.
constexpr int MaxGenerationsRead = 64;
// A packing's first byte: the count in its low bits, and whether it was
// packed against Reference.
constexpr unsigned CountBits = 15;
constexpr unsigned AgainstReferenceBit = 16;
constexpr const char* Reference = "the genes a packing may be a delta of";

[[noreturn]] void Finding(const std::string& what) {
  throw EFuzzFinding(what);
}

std::string GenesText(const std::vector<std::unique_ptr<TGenotype>>& genotypes) {
  std::string text;
  for (const auto& genotype : genotypes) text += genotype->AsText() + '\n';
  return text;
}

// Bytes must not be empty, as front() has no defined result then; ReadHistoryBytes sees to that.
void UnpackBytes(std::string_view bytes) {
  const auto first = static_cast<unsigned char>(bytes.front());
  // A first byte of 19 gives a count of 3 (19 & 15) and selects Reference (19 & 16 is not zero).
  // The top three bits are ignored, and the count is at most 15.
  const int count = static_cast<int>(first & CountBits);
  const std::string reference = (first & AgainstReferenceBit) != 0 ? Reference : "";
  std::vector<std::unique_ptr<TGenotype>> genotypes;
  try {
    genotypes = TPackedGenotypes::FromBytes(count, std::string(bytes.substr(1))).Unpack(nullptr,
                                                                                      reference);
  } catch (const EConvertError&) {
    return;
  }
  std::vector<const TGenotype*> unpacked;
  for (const auto& genotype : genotypes) unpacked.push_back(genotype.get());
  try {
    const TPackedGenotypes again = TPackedGenotypes::Pack(unpacked, reference);
    if (GenesText(again.Unpack(nullptr, reference)) != GenesText(genotypes))
      Finding("Unpacked genotypes packed again unpack to other genes");
  } catch (const EConvertError& error) {
    Finding(std::string("Unpacked genotypes do not pack again: ") + error.what());
  }
}

void ReadEveryGeneration(const THistoryDatabase& database) {
  int read = 0;
  for (const THistorySession& session : database.Sessions())
    for (const THistoryGeneration& generation : database.Generations(session.Id)) {
      // The count runs across sessions, so the 65th generation ends the whole reading, not just
      // its session.
      if (++read > MaxGenerationsRead) return;
      try {
        const TRecordedGeneration grid = database.LoadGeneration(generation.Id);
        if (grid.Genotypes.Count() != static_cast<int>(grid.State.Clicks.size()))
          Finding("A generation read has clicks for another number of images");
      } catch (const EConvertError&) {
      } catch (const EListError&) {
      }
    }
}

// One folder per process, for the file and what SQLite puts beside it.
const fs::path& ScratchFolder() {
  static const fs::path folder = [] {
    fs::path path = fs::temp_directory_path() / ("visaro-fuzz-history-" + std::to_string(getpid()));
    fs::create_directories(path);
    return path;
  }();
  return folder;
}

void ReadDatabaseBytes(std::string_view bytes) {
  const fs::path file = ScratchFolder() / "history.sqlite";
  // Empties the folder first, so that nothing an earlier input left beside the database, such as a
  // file moved aside, affects this one.
  fs::remove_all(ScratchFolder());
  fs::create_directories(ScratchFolder());
  {
    // The block closes the stream, which flushes the bytes before the database is opened.
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  try {
    const THistoryDatabase database(file.string(), THistoryDatabase::TReadOnly{});
    ReadEveryGeneration(database);
  } catch (const EHistoryError&) {
  }
  // The program's own opening: a file it cannot read is moved aside.
  try {
    const THistoryDatabase database(file.string());
    ReadEveryGeneration(database);
    if (database.IntegrityCheck() != "ok") Finding("A history opened fails its check");
  } catch (const EHistoryError&) {
  }
}

}  // namespace

void PrepareHistoryFuzzing() {
  RegisterAllTransferFunctions();
}

void ReadHistoryBytes(std::string_view bytes) {
  PrepareHistoryFuzzing();
  static constexpr char Header[] = "SQLite format 3";
  // sizeof Header is 16: the 15 characters and the terminating zero, which is part of the SQLite
  // header too.
  if (bytes.size() >= sizeof Header && std::memcmp(bytes.data(), Header, sizeof Header) == 0)
    ReadDatabaseBytes(bytes);
  else if (!bytes.empty())
    UnpackBytes(bytes);
}
