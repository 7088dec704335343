// Where genes are read from: a picture's chunks, a network XML file, or the
// bytes a drop or the clipboard holds.
#include "uNEATStrFunctions.h"
#include "uPictureGenes.h"

namespace {

// Text that may be XML: after a byte order mark and white space comes "<"
// (UTF-16 text is left to the XML reader).
bool LooksLikeXml(std::string_view bytes) {
  // In UTF-16 the "<" and any space before it take two bytes each, so the single-byte search below
  // cannot judge such text; either byte order mark is enough to pass it on.
  if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") return true;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  // Empty or all-blank input finds nothing and counts as not XML.
  const std::size_t first = bytes.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && bytes[first] == '<';
}

[[noreturn]] void NotGenes(const std::string& sourceName) {
  throw EPictureGenesError(sourceName +
                           " is neither a PNG, JPEG or WebP picture nor a network's XML file");
}

TGenesInfo ReadPicture(const TPictureBytes& picture, const std::string& sourceName,
                       TGenotype& genotype) {
  TFoundGenes found;
  try {
    found = FindPictureGenes(picture);
  } catch (const EPictureGenesError& error) {
    throw EPictureGenesError(sourceName + ": " + error.what());
  }
  // Thrown outside the try, so this error keeps its own type and carries the picture's format
  // instead of the source's name.
  if (!found.Genes) throw ENoPictureGenes(found.Format);
  TGenesInfo info = ReadNetworkXml(*found.Genes, sourceName + " (its genes)", genotype);
  // ReadNetworkXml has set Source by the root element it found; the picture replaces that, while
  // options and lineage stay as read.
  info.Source = TGenesSource::gsPicture;
  info.PictureFormat = found.Format;
  return info;
}

TGenesInfo ReadXml(std::string_view bytes, const std::string& sourceName, TGenotype& genotype) {
  if (!LooksLikeXml(bytes)) NotGenes(sourceName);
  return ReadNetworkXml(bytes, sourceName, genotype);
}

}  // namespace

TGenesInfo ReadGenesFromBytes(std::string_view bytes, const std::string& sourceName,
                              TGenotype& genotype) {
  // Twelve bytes reach the end of the longest signature, WebP's "RIFF", size and "WEBP". Shorter
  // input just gives a shorter view.
  if (PictureFormatOf(bytes.substr(0, 12)) != TPictureFormat::pfUnknown)
    return ReadPicture(TPictureMemory(bytes), sourceName, genotype);
  return ReadXml(bytes, sourceName, genotype);
}

TGenesInfo ReadGenesFromFile(const std::string& fileName, TGenotype& genotype) {
  const TPictureFile file(fileName);
  if (PictureFormatOf(file.Read(0, 12)) != TPictureFormat::pfUnknown)
    return ReadPicture(file, fileName, genotype);
  // Checked before the whole file is read into memory. Pictures have already branched off above,
  // so this limit does not apply to them.
  if (file.Size() > MaxPictureGenesBytes)
    throw EPictureGenesError(
        Format("%s is %.1f MB, more than a network's XML file can be; it "
               "is not read",
               fileName, static_cast<double>(file.Size()) / (1 << 20)));
  return ReadXml(file.Read(0, static_cast<std::size_t>(file.Size())), fileName, genotype);
}
