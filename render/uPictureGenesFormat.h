// What the writers and the reader of the genes' chunks share. Internal to
// them.
#pragma once

#include <string>
#include <string_view>

// A JPEG genes segment begins with the keyword and its zero byte.
inline constexpr const char JpegGenesPrefix[] = "org.visaro.genes";
inline constexpr std::size_t JpegGenesPrefixSize = sizeof JpegGenesPrefix;

namespace genes_detail {

// zlib at its best compression; EPictureGenesError above the size limit.
std::string CompressedGenes(std::string_view genes);
// EPictureGenesError for a stream that does not unpack or unpacks to more
// than the size limit.
std::string UnpackedGenes(std::string_view packed);

}  // namespace genes_detail
