// Inner parts of the XML document: text encodings, the readable layout and
// the safe replacement of a file. Only store/ sources include this.
#pragma once

#include <iconv.h>
#include <sys/stat.h>

#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "uSafeFile.h"

// The bytes of a document as UTF-8 without a byte order mark. The encoding
// comes from a byte order mark, else from the declaration, else UTF-8. Throws
// EXmlError naming SourceName and the position of a byte the encoding does
// not allow.
std::string DecodeXmlBytes(std::string_view bytes, const std::string& sourceName);

// Throws EXmlError naming SourceName, the position and the element when
// UTF-8 Text holds a character XML 1.0 does not allow (a NUL byte, C0
// controls but TAB, LF and CR, U+FFFE, U+FFFF), raw or as a character
// reference.
void CheckXmlCharacters(std::string_view text, const std::string& sourceName);

// 1-based line and column (in characters) of Offset in UTF-8 Text.
void XmlTextPosition(std::string_view text, std::size_t offset, int& line, int& column);

// Appends UTF-8 text to a Windows-1252 byte string.
class TWindows1252Encoder {
 public:
  enum TContext { ecName, ecText, ecAttributeValue };

  TWindows1252Encoder();
  ~TWindows1252Encoder();
  TWindows1252Encoder(const TWindows1252Encoder&) = delete;
  TWindows1252Encoder& operator=(const TWindows1252Encoder&) = delete;

  // Names are written as they are and fail (EXmlError) on a character the
  // code page cannot hold. Text and attribute values are escaped, and such
  // characters become numeric character references.
  void Append(std::string& out, std::string_view utf8, TContext context);

 private:
  iconv_t FConverter;
};

// The whole document below the declaration, Root being its element.
std::string ReadableLayoutText(const pugi::xml_node& root);

// Writes Bytes to FileName through the safe-file writer (see uSafeFile.h):
// the previous file stays whole until the new one is complete. Throws
// EXmlError naming the file.
void ReplaceFileContents(const std::string& fileName, std::string_view bytes);

// Larger files are refused before they are read: no store comes near it,
// and reading one must not exhaust memory.
inline constexpr std::size_t MaxXmlFileBytes = std::size_t{256} * 1024 * 1024;

// The whole content of a regular file of at most MaxXmlFileBytes; EXmlError
// when it cannot be read, is no regular file (a device, a FIFO) or is larger.
// Status, when given, gets the file's status as it was read.
std::string ReadFileContents(const std::string& fileName, struct stat* status = nullptr);
