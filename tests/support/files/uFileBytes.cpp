/*
 * Reads and writes whole files without changing a byte, and lists a folder's entry names.
 */
#include "uFileBytes.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

std::string ReadBytes(const std::filesystem::path& fileName) {
  std::ifstream file(fileName, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + fileName.string());
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

void WriteBytes(const std::filesystem::path& fileName, const std::string& bytes) {
  std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
  file << bytes;
  // A failed open leaves the stream in a failed state, so this check catches that as well.
  if (!file) throw std::runtime_error("cannot write " + fileName.string());
}

std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // The iterator promises no order, and sorting lets a test compare the list directly.
  std::sort(names.begin(), names.end());
  return names;
}
