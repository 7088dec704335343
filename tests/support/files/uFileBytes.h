// Whole files and folders as the tests compare them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The whole content of a file; throws when it cannot be opened.
std::string ReadBytes(const std::filesystem::path& fileName);
// Replaces the file's content with Bytes; throws when that fails.
void WriteBytes(const std::filesystem::path& fileName, const std::string& bytes);
// The names of the folder's entries, sorted.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder);
