// The XML document the favourites store is kept in: a small object model on
// pugixml with the operations the store and its windows need, the text forms
// of numbers and booleans, and the file format (Windows-1252, readable
// layout, saved so that a failure never loses the previous file).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_document;
struct xml_node_struct;
}  // namespace pugi

// A document could not be read or written. For text that does not parse,
// Line() and Column() give the position (1-based; 0 when there is none).
class EXmlError : public std::runtime_error {
 public:
  explicit EXmlError(const std::string& message) : std::runtime_error(message) {}
  EXmlError(const std::string& source, int line, int column, const std::string& reason);
  int Line() const { return FLine; }
  int Column() const { return FColumn; }

 private:
  int FLine = 0;
  int FColumn = 0;
};

// Text forms of values. Floats are written with DecimalSeparator() and read
// with either separator; nothing here depends on the C library's locale.

// The shortest text showing Value to at most 15 significant digits: fixed
// notation from 0.0001 up to 10^15, otherwise like 2.5E-7, with a comma when
// DecimalSeparator() is one and a full stop otherwise. Throws EConvertError
// for a value that is not finite.
std::string XmlFloatText(double value);

// The shortest text that reads back to exactly Value, always with a full
// stop, like 0.1, -2.5E-7 or 0.30000000000000004. Throws EConvertError for a
// value that is not finite.
std::string XmlExactFloatText(double value);

enum class TXmlFloatParse { xfpValid, xfpInvalid, xfpNotFinite };
// Reads a float after turning the first comma into a full stop; surrounding
// white space is ignored. xfpNotFinite: the text names infinity or NaN, or
// its magnitude is beyond a double.
TXmlFloatParse ParseXmlFloat(std::string_view text, double& value);

// A decimal integer with an optional sign, white space around it ignored.
std::optional<std::int32_t> ParseXmlInteger(std::string_view text);
// A decimal integer with an optional sign and nothing else; otherwise
// EConvertError "'text' is not a valid integer value".
std::int32_t StrictXmlInteger(std::string_view text);

// "True" or "False".
std::string XmlBoolText(bool value);
// TRUE or a first letter T or Y is true, FALSE or F or N false, letter case
// ignored; anything else, the empty text included, has no value.
std::optional<bool> ParseXmlBool(std::string_view text);

// A handle on an element of a TXmlDocument; the document owns the element.
// A default-constructed handle is "none". A handle whose element was removed
// must not be used.
class TXmlNode {
 public:
  TXmlNode() = default;
  explicit operator bool() const { return FNode != nullptr; }
  bool operator==(const TXmlNode& other) const = default;

  std::string Name() const;
  void SetName(std::string_view name);
  // The element's text: all its pieces, those a comment or a processing
  // instruction splits included. SetValue replaces all of them.
  std::string Value() const;
  void SetValue(std::string_view value);
  TXmlNode Parent() const;

  // Child elements in document order; Child gives none out of range.
  int ChildCount() const;
  TXmlNode Child(int index) const;
  std::vector<TXmlNode> Children() const;
  // The first child element of that name, letter case ignored, or none.
  TXmlNode FindChild(std::string_view name) const;
  // Appends a new last child element and returns it.
  TXmlNode AddChild(std::string_view name);
  // Becomes the last child of NewParent, with everything below it.
  void MoveTo(TXmlNode newParent);
  // Removes and destroys Child (a child of this element) with its descendants.
  void RemoveChild(TXmlNode child);
  // Removes the name, the value, the attributes and the children.
  void Clear();

  // Attributes in the order in which they were added.
  int AttributeCount() const;
  std::string AttributeName(int index) const;
  std::string AttributeValue(int index) const;
  // The attribute's text; the empty text when there is none.
  std::string Attribute(std::string_view name) const;
  bool HasAttribute(std::string_view name) const;
  // An existing attribute is replaced in place; a new one is added last.
  void SetAttribute(std::string_view name, std::string_view value);
  void SetAttribute(std::string_view name, std::int32_t value);

  // Child values: the first child of that name (letter case ignored) gets
  // the value; without one a new last child is added.
  void WriteString(std::string_view name, std::string_view value);
  void WriteInteger(std::string_view name, std::int32_t value);
  void WriteFloat(std::string_view name, double value);
  void WriteBool(std::string_view name, bool value);
  // The first child of that name (letter case ignored); the default when
  // there is none or its text does not parse.
  std::string ReadString(std::string_view name, std::string_view defaultValue = "") const;
  std::int32_t ReadInteger(std::string_view name, std::int32_t defaultValue) const;
  double ReadFloat(std::string_view name, double defaultValue) const;
  bool ReadBool(std::string_view name, bool defaultValue) const;

 private:
  friend class TXmlDocument;
  explicit TXmlNode(pugi::xml_node_struct* node) : FNode(node) {}
  pugi::xml_node_struct* FNode = nullptr;
};

class TXmlDocument {
 public:
  // Elements nested deeper than this below the root make a document unreadable.
  static constexpr int MaxDepth = 256;

  TXmlDocument();
  ~TXmlDocument();
  TXmlDocument(const TXmlDocument&) = delete;
  TXmlDocument& operator=(const TXmlDocument&) = delete;
  // Exchanges the two documents; element handles stay with their elements.
  void Swap(TXmlDocument& other) noexcept;

  // Replaces the document with the file's. The text is decoded as its
  // declaration says (Windows-1252, ISO-8859-1, UTF-8, ...; UTF-8 without
  // one). Throws EXmlError naming the file and the position of the problem;
  // the document is then unchanged.
  void LoadFromFile(const std::string& fileName);
  // The same for the bytes of a file; SourceName names it in errors.
  void LoadFromText(std::string_view bytes, const std::string& sourceName);

  // Replaces the document with an empty root element of that name.
  void CreateRoot(std::string_view name);
  // The root element, or none.
  TXmlNode Root() const;
  // The root loses its name, value, attributes and children.
  void Clear();

  // The document's bytes in the readable layout: the declaration with
  // version "1.0" and encoding "windows-1252", two spaces of indent per
  // level, CR LF line ends, Windows-1252 text with numeric character
  // references for what that code page cannot hold.
  std::string SaveToText() const;
  // The same layout as UTF-8 text, its declaration saying so: for documents
  // that travel outside a store (a picture's genes, the clipboard).
  std::string SaveToUtf8Text() const;
  // Writes SaveToText() to a temporary file beside FileName, flushes it to
  // disk and renames it over FileName, so that a failure (EXmlError) leaves
  // the previous file as it was.
  void SaveToFile(const std::string& fileName) const;

 private:
  void Parse(std::string text, const std::function<std::string()>& originalText,
             const std::string& sourceName);

  std::unique_ptr<pugi::xml_document> FDocument;
  // The decoded text FDocument was parsed from in place.
  std::unique_ptr<std::string> FParsedText;
};
