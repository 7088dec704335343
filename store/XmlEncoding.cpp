// Decoding a store's bytes to UTF-8 and encoding text into Windows-1252, both
// through iconv.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "XmlFormat.h"
#include "uXmlDocument.h"

namespace {

// Picks a document's encoding, converts its bytes, and checks characters on the way in; on the way
// out, escapes text for the code page. DecodeXmlBytes prefers a byte order mark to the declaration
// and yields UTF-8 without a mark, the form that CheckXmlCharacters scans byte by byte.
// TWindows1252Encoder goes the other way, one character at a time, and its context decides between
// escaping, a numeric reference and failure. Faults at a known place in the input take their line
// and column from XmlTextPosition. Nothing is shared between calls except the converter each
// encoder object owns.
constexpr const char* Windows1252 = "WINDOWS-1252";

bool IsAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Changes only a to z, by arithmetic, so the C locale has no say and other bytes pass through.
std::string UpperAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return result;
}

// Expects a name already passed through UpperAscii; a lower-case spelling would not match.
bool IsWindows1252Name(const std::string& upperName) {
  return upperName == "WINDOWS-1252" || upperName == "CP1252" || upperName == "WINDOWS1252" ||
         upperName == "CP-1252";
}

// The five bytes Windows-1252 leaves undefined; Windows maps each to the C1
// control character of the same number, and so do we, both ways.
bool IsUndefinedWindows1252Byte(unsigned value) {
  return value == 0x81 || value == 0x8D || value == 0x8F || value == 0x90 || value == 0x9D;
}

// Takes the shortest form that holds the value and does not check for surrogates. 0x81 falls in
// the two-byte branch: 0xC0 | 2 and 0x80 | 1 give C2 81.
void AppendUtf8(std::string& out, std::uint32_t codePoint) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (codePoint >> 18));
    out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

// Decodes the UTF-8 sequence at Text[Index]; returns its length, or 0 when
// it is not valid UTF-8.
std::size_t DecodeUtf8(std::string_view text, std::size_t index, std::uint32_t& codePoint) {
  // Index must be below the text's size, as the lead byte is read before any length check.
  const auto lead = static_cast<unsigned char>(text[index]);
  std::size_t length = 0;
  // The smallest code point that needs this length. It exposes overlong forms: C0 80 decodes to 0,
  // which is below 0x80.
  std::uint32_t minimum = 0;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, minimum = 0x80, codePoint = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, minimum = 0x800, codePoint = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, minimum = 0x10000, codePoint = lead & 0x07;
  } else {
    // A continuation byte, or 0xF8 and above, cannot start a sequence.
    return 0;
  }
  if (index + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[index + i]);
    if ((next & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes from 2 to 0x82 and then to 0x20AC.
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  // These tests need the complete value, so they follow the loop. On failure CodePoint may hold a
  // partial value; callers must look at the length first.
  if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
    return 0;
  return length;
}

// Surrogates have to be refused here because a reference such as "&#xD800;" gives a number that
// never went through UTF-8 decoding.
bool IsXmlCharacter(std::uint32_t codePoint) {
  if (codePoint < 0x20) return codePoint == 0x09 || codePoint == 0x0A || codePoint == 0x0D;
  if (codePoint <= 0xD7FF) return true;
  if (codePoint < 0xE000) return false;
  if (codePoint <= 0xFFFD) return true;
  return codePoint >= 0x10000 && codePoint <= 0x10FFFF;
}

// Pads to at least four digits: 0x1B becomes U+001B, while 0x10FFFF keeps its six.
std::string CodePointText(std::uint32_t codePoint) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(codePoint));
  return text;
}

// Owns one iconv descriptor and closes it on every way out of a scope, exceptions included.
// Copying is disabled because two owners would close the same descriptor twice.
class TIconv {
 public:
  // Does not throw when the conversion is unknown; the caller asks Valid and can then name the
  // source in its message.
  TIconv(const char* to, const char* from) : FHandle(iconv_open(to, from)) {}
  ~TIconv() {
    if (Valid()) iconv_close(FHandle);
  }
  TIconv(const TIconv&) = delete;
  TIconv& operator=(const TIconv&) = delete;
  // iconv_open reports failure as -1 cast to the handle type, not as a null pointer.
  bool Valid() const { return FHandle != reinterpret_cast<iconv_t>(-1); }
  iconv_t Handle() const { return FHandle; }

 private:
  iconv_t FHandle;
};

// The encoding a byte order mark names, with the mark's length; empty when there is none.
std::string_view ByteOrderMark(std::string_view bytes, std::size_t& markLength) {
  // The comma operator stores the mark's length before the name is returned. The views refer to
  // string literals, so they outlive the call.
  if (bytes.starts_with("\xEF\xBB\xBF")) return markLength = 3, "UTF-8";
  if (bytes.starts_with("\xFF\xFE")) return markLength = 2, "UTF-16LE";
  if (bytes.starts_with("\xFE\xFF")) return markLength = 2, "UTF-16BE";
  markLength = 0;
  return {};
}

// The encoding named by the declaration at the start of Bytes, or UTF-8.
std::string DeclaredEncoding(std::string_view bytes) {
  // The white space after "<?xml" tells a declaration from an instruction such as
  // "<?xml-stylesheet"; the size test protects the read of bytes[5].
  if (!bytes.starts_with("<?xml") || bytes.size() < 6 || !IsAsciiSpace(bytes[5])) return "UTF-8";
  const std::size_t end = bytes.find("?>");
  // Limits the search to the declaration, so the word "encoding" later in the document is not
  // found. Without a "?>" the view runs to the end of the bytes.
  const std::string_view declaration = bytes.substr(0, end);
  std::size_t at = declaration.find("encoding");
  if (at == std::string_view::npos) return "UTF-8";
  at += 8;
  while (at < declaration.size() && IsAsciiSpace(declaration[at])) ++at;
  if (at >= declaration.size() || declaration[at] != '=') return "UTF-8";
  ++at;
  while (at < declaration.size() && IsAsciiSpace(declaration[at])) ++at;
  if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\''))
    return "UTF-8";
  // The value may stand in either kind of quote and ends only at the same kind.
  const char quote = declaration[at++];
  const std::size_t close = declaration.find(quote, at);
  if (close == std::string_view::npos) return "UTF-8";
  return std::string(declaration.substr(at, close - at));
}

// Decoded must hold everything converted before the fault, since its end is taken as the fault's
// position. The column therefore counts characters, not bytes of the source encoding.
[[noreturn]] void RaiseDecodeError(const std::string& sourceName, const std::string& decoded,
                                   const std::string& reason) {
  int line = 0;
  int column = 0;
  XmlTextPosition(decoded, decoded.size(), line, column);
  throw EXmlError(sourceName, line, column, reason);
}

}  // namespace

void XmlTextPosition(std::string_view text, std::size_t offset, int& line, int& column) {
  // An offset past the end counts as the end.
  offset = std::min(offset, text.size());
  line = 1;
  column = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
      column = 1;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++column;
    }
  }
}

std::string DecodeXmlBytes(std::string_view bytes, const std::string& sourceName) {
  std::size_t markLength = 0;
  std::string encoding(ByteOrderMark(bytes, markLength));
  // Must come before the conversion, or the result would begin with U+FEFF.
  bytes.remove_prefix(markLength);
  // Without a mark, a document starts with '<' or white space in one of the
  // encodings that hold ASCII as it is; a NUL among its first bytes is
  // UTF-16 or UTF-32, which needs the mark to be told apart.
  if (encoding.empty() && (bytes.substr(0, 4).find('\0') != std::string_view::npos))
    throw EXmlError(sourceName +
                    ": the encoding could not be recognised: the file starts with a NUL byte, "
                    "as UTF-16 or UTF-32 text without a byte order mark does");
  // The declaration is consulted only when there is no mark, so a mark wins if the two disagree.
  if (encoding.empty()) encoding = DeclaredEncoding(bytes);
  // The capitals are for comparing and for iconv; error messages show the name as the document
  // spells it.
  std::string upperEncoding = UpperAscii(encoding);
  const bool windows1252 = IsWindows1252Name(upperEncoding);
  // Gives iconv one spelling for the whole group of aliases, so their support does not depend on
  // which ones iconv knows.
  if (windows1252) upperEncoding = Windows1252;

  TIconv converter("UTF-8", upperEncoding.c_str());
  if (!converter.Valid())
    throw EXmlError(sourceName + ": the encoding '" + encoding + "' is not supported");

  std::string decoded;
  // Only an estimate to spare reallocations; the string still grows when the UTF-8 needs more
  // room.
  decoded.reserve(bytes.size() + bytes.size() / 4 + 16);
  char buffer[4096];
  // iconv wants a pointer to non-const input, though it only reads the bytes and moves the
  // pointer.
  auto* input = const_cast<char*>(bytes.data());
  std::size_t inputLeft = bytes.size();
  while (inputLeft > 0) {
    char* output = buffer;
    std::size_t outputLeft = sizeof buffer;
    // Input, output and both counts move on even when the call fails, so the next round resumes
    // exactly where this one stopped.
    const std::size_t result = iconv(converter.Handle(), &input, &inputLeft, &output, &outputLeft);
    // Saved at once, because the append below may allocate memory and change errno.
    const int error = errno;
    // Output made before a failure must be kept: the text needs it, and so does the position in an
    // error message.
    decoded.append(buffer, static_cast<std::size_t>(output - buffer));
    // E2BIG only means the 4096-byte buffer is full, and the next round starts with it empty.
    if (result != static_cast<std::size_t>(-1) || error == E2BIG) continue;
    const auto byte = static_cast<unsigned char>(*input);
    // iconv may refuse the five undefined bytes. Each is then appended by hand and stepped over,
    // so the conversion goes on behind it.
    if (error == EILSEQ && windows1252 && IsUndefinedWindows1252Byte(byte)) {
      AppendUtf8(decoded, byte);
      ++input;
      --inputLeft;
      continue;
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", byte);
    // The whole remaining input is handed over in each call, so an incomplete character can only
    // lie at the end of the file.
    if (error == EINVAL)
      RaiseDecodeError(sourceName, decoded,
                       "the file ends inside a character of encoding '" + encoding + "'");
    RaiseDecodeError(sourceName, decoded,
                     std::string("byte ") + hex + " is not valid in encoding '" + encoding + "'");
  }
  return decoded;
}

// When this throws, the destructor does not run, which is why the destructor can close the
// converter without testing it.
TWindows1252Encoder::TWindows1252Encoder() : FConverter(iconv_open(Windows1252, "UTF-8")) {
  if (FConverter == reinterpret_cast<iconv_t>(-1))
    throw EXmlError(std::string("The encoding ") + Windows1252 +
                    " is not available: " + std::strerror(errno));
}

TWindows1252Encoder::~TWindows1252Encoder() {
  iconv_close(FConverter);
}

// Appends as it goes: if a later character makes it throw, Out already holds the earlier ones.
void TWindows1252Encoder::Append(std::string& out, std::string_view utf8, TContext context) {
  // Writes the decimal form, so U+03A9 becomes "&#937;".
  auto reference = [&out](std::uint32_t codePoint) {
    out += "&#" + std::to_string(codePoint) + ";";
  };
  std::size_t index = 0;
  while (index < utf8.size()) {
    std::uint32_t codePoint = 0;
    const std::size_t length = DecodeUtf8(utf8, index, codePoint);
    if (length == 0) throw EXmlError("The text '" + std::string(utf8) + "' is not valid UTF-8");
    const std::string_view character = utf8.substr(index, length);
    index += length;
    if (codePoint < 0x80) {
      const char c = static_cast<char>(codePoint);
      // XML allows no references within a name, so escaping one here would break the tag.
      if (context == ecName) {
        out += c;
      } else if (c == '&') {
        out += "&amp;";
      } else if (c == '<') {
        out += "&lt;";
      } else if (c == '>') {
        out += "&gt;";
      } else if (c == '\'') {
        out += "&apos;";
      } else if (c == '"') {
        out += "&quot;";
      } else if (c == '\t' || c == '\n') {
        // A reader turns these into spaces in attribute values.
        if (context == ecAttributeValue)
          reference(codePoint);
        else
          out += c;
      } else if (c == '\r') {
        // It would become a line end on reading.
        reference(codePoint);
      } else if (codePoint < 0x20) {
        // Not even as a reference: a reader must refuse it.
        throw EXmlError("The text '" + std::string(utf8) + "' holds the control character " +
                        CodePointText(codePoint) + ", which XML does not allow");
      } else {
        out += c;
      }
      continue;
    }
    // Tested before iconv, which may refuse these characters and so turn them into references.
    // U+0081 becomes byte 0x81, which DecodeXmlBytes turns back into U+0081.
    if (IsUndefinedWindows1252Byte(codePoint)) {
      out += static_cast<char>(codePoint);
      continue;
    }
    // Windows-1252 takes one byte for a character, so the space cannot run out.
    char encoded[4];
    auto* input = const_cast<char*>(character.data());
    std::size_t inputLeft = character.size();
    char* output = encoded;
    std::size_t outputLeft = sizeof encoded;
    // The input is a single complete character, so a failure means that the code page lacks it.
    // U+20AC succeeds and gives byte 0x80.
    if (iconv(FConverter, &input, &inputLeft, &output, &outputLeft) !=
        static_cast<std::size_t>(-1)) {
      out.append(encoded, static_cast<std::size_t>(output - encoded));
    } else if (context == ecName) {
      throw EXmlError("The name '" + std::string(utf8) +
                      "' cannot be written in encoding windows-1252");
    } else {
      reference(codePoint);
    }
  }
}

// ---------------------------------------------------------------------------
// Characters XML 1.0 does not allow

namespace {

// Looser than XML's rule for names: it only finds where a tag name stops. Bytes above 0x7F count
// as part of it, which keeps UTF-8 names whole.
bool IsNameCharacter(char c) {
  return c != '>' && c != '/' && !IsAsciiSpace(c) && c != '\0';
}

// The element whose content or start tag holds Offset: the start tags before
// it that are not yet closed, skipping comments, CDATA sections, processing
// instructions and declarations. Empty before the root element.
std::string ElementAt(std::string_view text, std::size_t offset) {
  // The innermost element is last. The entries are views into Text, so only the returned name is
  // copied.
  std::vector<std::string_view> open;
  std::size_t at = 0;
  auto skipPast = [&](std::string_view end) {
    const std::size_t found = text.find(end, at);
    // A construct that is unfinished at Offset ends the walk there and leaves the open elements as
    // they are.
    at = found == std::string_view::npos || found >= offset ? offset : found + end.size();
  };
  while (at < offset) {
    const std::size_t tag = text.find('<', at);
    if (tag == std::string_view::npos || tag >= offset) break;
    at = tag + 1;
    const std::string_view rest = text.substr(at);
    if (rest.starts_with("!--")) {
      skipPast("-->");
    } else if (rest.starts_with("![CDATA[")) {
      skipPast("]]>");
    } else if (rest.starts_with("?")) {
      skipPast("?>");
    } else if (rest.starts_with("!")) {
      skipPast(">");
    } else if (rest.starts_with("/")) {
      // End tags are not compared by name, and one without an open element is ignored.
      if (!open.empty()) open.pop_back();
      skipPast(">");
    } else {
      std::size_t nameEnd = at;
      while (nameEnd < offset && IsNameCharacter(text[nameEnd])) ++nameEnd;
      // Pushed before the attributes are scanned, so that an offset inside the start tag reports
      // this element.
      open.push_back(text.substr(at, nameEnd - at));
      // To the end of the start tag; quoted values may hold '>'.
      char quote = 0;
      at = nameEnd;
      while (at < offset) {
        const char c = text[at++];
        if (quote != 0) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          // At is already one past the '>', so at - 2 is the character before it. In "<a/>" that
          // is the '/', and the element just pushed is taken off again.
          if (text[at - 2] == '/') open.pop_back();
          break;
        }
      }
    }
  }
  // For "<a><b/><c x='" the result is "c": b was closed by its own tag, a is further out.
  return open.empty() ? std::string() : std::string(open.back());
}

[[noreturn]] void RaiseForbiddenCharacter(std::string_view text, std::size_t offset,
                                          const std::string& sourceName,
                                          const std::string& what) {
  // The position and the element each take a walk from the start of the text, which is done only
  // once an error is certain.
  int line = 0;
  int column = 0;
  XmlTextPosition(text, offset, line, column);
  const std::string element = ElementAt(text, offset);
  throw EXmlError(sourceName, line, column,
                  what + ", which XML does not allow, " +
                      (element.empty() ? std::string("outside the root element")
                                       : "in element '" + element + "'"));
}

// The code point a character reference at Text[Offset] ("&#...;") names,
// or nothing when it is not one (pugixml then reports it).
std::optional<std::uint32_t> ReferencedCodePoint(std::string_view text, std::size_t offset,
                                                 std::size_t& length) {
  // Skips the "&#" that the caller has already matched.
  std::size_t at = offset + 2;
  int base = 10;
  if (at < text.size() && text[at] == 'x') {
    base = 16;
    ++at;
  }
  const std::size_t digits = at;
  std::uint64_t value = 0;
  // Leading zeros do not change the character, so the digits are read to
  // their end; the value stops growing once it is beyond Unicode.
  while (at < text.size()) {
    const char c = text[at];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) break;
    // The cap keeps the product far below the 64-bit limit however many digits follow, and a
    // capped value stays capped.
    value = std::min<std::uint64_t>(
        value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit), 0x110000);
    ++at;
  }
  // Without a digit or the closing semicolon it is no reference, and Length is left unset.
  if (at == digits || at >= text.size() || text[at] != ';') return std::nullopt;
  // Counts the whole reference from '&' to ';', so "&#x1F;" gives 6.
  length = at + 1 - offset;
  return value > 0x10FFFF ? 0x110000u : static_cast<std::uint32_t>(value);
}

}  // namespace

void CheckXmlCharacters(std::string_view text, const std::string& sourceName) {
  std::size_t index = 0;
  while (index < text.size()) {
    const auto byte = static_cast<unsigned char>(text[index]);
    if (byte == '&' && index + 1 < text.size() && text[index + 1] == '#') {
      std::size_t length = 0;
      const std::optional<std::uint32_t> referenced = ReferencedCodePoint(text, index, length);
      if (referenced && !IsXmlCharacter(*referenced))
        RaiseForbiddenCharacter(text, index, sourceName,
                                "the character reference '" +
                                    std::string(text.substr(index, length)) + "' names " +
                                    (*referenced > 0x10FFFF ? std::string("no character")
                                                            : CodePointText(*referenced)));
      // A malformed reference is passed by its first two characters only, and what follows is
      // checked like other text.
      index += referenced ? length : 2;
      continue;
    }
    // In UTF-8 a byte below 0x20 is never part of a longer sequence, so the byte is the character.
    if (byte < 0x20) {
      if (byte == 0)
        RaiseForbiddenCharacter(text, index, sourceName, "a NUL byte (U+0000)");
      if (byte != '\t' && byte != '\n' && byte != '\r')
        RaiseForbiddenCharacter(text, index, sourceName,
                                "the control character " + CodePointText(byte));
      ++index;
      continue;
    }
    // U+FFFE and U+FFFF, the only other characters valid UTF-8 can carry
    // that XML forbids (surrogates are not valid UTF-8).
    if (byte == 0xEF && index + 2 < text.size() && text[index + 1] == '\xBF' &&
        (text[index + 2] == '\xBE' || text[index + 2] == '\xBF'))
      RaiseForbiddenCharacter(text, index, sourceName,
                              "the character " + CodePointText(text[index + 2] == '\xBE'
                                                                   ? 0xFFFE
                                                                   : 0xFFFF));
    ++index;
  }
}
