#include "uXmlDocument.h"

#include <algorithm>
#include <charconv>
#include <functional>

#include "XmlFormat.h"
#include "uNEATMisc.h"

namespace {

bool SameNameIgnoringCase(std::string_view left, std::string_view right) {
  return std::equal(left.begin(), left.end(), right.begin(), right.end(), [](char a, char b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a) == lower(b);
  });
}

bool IsWhiteSpaceOnly(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

std::string IntegerText(std::int32_t value) {
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// Why a parse failed, in the words the user sees.
std::string ParseFailure(const pugi::xml_parse_result& result, std::string_view text) {
  std::string reason = result.description();
  // pugixml reports an unclosed element at the end of the text as a tag
  // mismatch on its last character.
  if (static_cast<std::size_t>(result.offset) + 1 >= text.size())
    reason = "the file ends before the document is complete (" + reason + ")";
  return reason;
}

[[noreturn]] void RaiseAt(const std::string& sourceName, std::string_view text,
                          std::ptrdiff_t offset, const std::string& reason) {
  int line = 0;
  int column = 0;
  if (offset >= 0) XmlTextPosition(text, static_cast<std::size_t>(offset), line, column);
  throw EXmlError(sourceName, line, column, reason);
}

// Checks what pugixml lets pass but a well-formed store does not have: no
// root or a second one, text outside the root, an attribute given twice, and
// nesting deeper than any store.
// The text as parsed, produced again for the position of a problem: parsing
// in place changes the buffer it parses.
using TOriginalText = std::function<std::string()>;

void CheckStructure(const pugi::xml_document& document, const TOriginalText& originalText,
                    const std::string& sourceName) {
  pugi::xml_node root;
  for (const pugi::xml_node& node : document.children()) {
    if ((node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) &&
        !IsWhiteSpaceOnly(node.value())) {
      // The text node starts with the white space after the previous tag.
      const std::string text = originalText();
      const std::size_t start =
          text.find_first_not_of(" \t\r\n", static_cast<std::size_t>(node.offset_debug()));
      RaiseAt(sourceName, text, static_cast<std::ptrdiff_t>(start),
              "text outside the root element");
    }
    if (node.type() != pugi::node_element) continue;
    if (root)
      RaiseAt(
          sourceName, originalText(), node.offset_debug(),
          "a second root element '" + std::string(node.name()) + "' after '" + root.name() + "'");
    root = node;
  }
  if (!root) RaiseAt(sourceName, originalText(), -1, "no root element");

  std::vector<std::string_view> names;
  pugi::xml_node node = root;
  int depth = 0;
  for (;;) {
    if (node.type() == pugi::node_element) {
      if (depth > TXmlDocument::MaxDepth)
        RaiseAt(
            sourceName, originalText(), node.offset_debug(),
            "elements nested more than " + std::to_string(TXmlDocument::MaxDepth) + " levels deep");
      names.clear();
      for (const pugi::xml_attribute& attribute : node.attributes())
        names.emplace_back(attribute.name());
      std::sort(names.begin(), names.end());
      const auto twice = std::adjacent_find(names.begin(), names.end());
      if (twice != names.end())
        RaiseAt(sourceName, originalText(), node.offset_debug(),
                "the attribute '" + std::string(*twice) + "' appears twice in element '" +
                    node.name() + "'");
    }
    if (node.first_child()) {
      node = node.first_child();
      ++depth;
      continue;
    }
    while (node != root && !node.next_sibling()) {
      node = node.parent();
      --depth;
    }
    if (node == root) break;
    node = node.next_sibling();
  }
}

}  // namespace

EXmlError::EXmlError(const std::string& source, int line, int column, const std::string& reason)
    : std::runtime_error(line > 0 ? source + ": line " + std::to_string(line) + ", column " +
                                        std::to_string(column) + ": " + reason
                                  : source + ": " + reason),
      FLine(line),
      FColumn(column) {}

// ---------------------------------------------------------------------------
// TXmlNode

namespace {
pugi::xml_node Existing(pugi::xml_node_struct* node) {
  if (!node) throw EListError("The XML element does not exist");
  return pugi::xml_node(node);
}
}  // namespace

std::string TXmlNode::Name() const {
  return Existing(FNode).name();
}

void TXmlNode::SetName(std::string_view name) {
  Existing(FNode).set_name(std::string(name).c_str());
}

// A comment or processing instruction inside a value splits its text into
// several pieces, all of which a save writes: the value is all of them, so
// that a value reads the same before and after a save.
std::string TXmlNode::Value() const {
  const pugi::xml_node element = Existing(FNode);
  // A loaded element's first piece of text is its own value (see Parse).
  std::string value = element.value();
  for (const pugi::xml_node& child : element.children())
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
      value += child.value();
  return value;
}

void TXmlNode::SetValue(std::string_view value) {
  pugi::xml_node element = Existing(FNode);
  pugi::xml_text text = element.text();
  text.set(std::string(value).c_str());
  const pugi::xml_node kept = text.data();
  for (pugi::xml_node child = element.first_child(); child;) {
    const pugi::xml_node next = child.next_sibling();
    if (child != kept && (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata))
      element.remove_child(child);
    child = next;
  }
}

TXmlNode TXmlNode::Parent() const {
  const pugi::xml_node parent = Existing(FNode).parent();
  return parent.type() == pugi::node_element ? TXmlNode(parent.internal_object()) : TXmlNode();
}

int TXmlNode::ChildCount() const {
  int count = 0;
  for (const pugi::xml_node& child : Existing(FNode).children())
    if (child.type() == pugi::node_element) ++count;
  return count;
}

TXmlNode TXmlNode::Child(int index) const {
  for (const pugi::xml_node& child : Existing(FNode).children()) {
    if (child.type() != pugi::node_element) continue;
    if (index-- == 0) return TXmlNode(child.internal_object());
  }
  return TXmlNode();
}

std::vector<TXmlNode> TXmlNode::Children() const {
  std::vector<TXmlNode> children;
  for (const pugi::xml_node& child : Existing(FNode).children())
    if (child.type() == pugi::node_element) children.push_back(TXmlNode(child.internal_object()));
  return children;
}

TXmlNode TXmlNode::FindChild(std::string_view name) const {
  for (const pugi::xml_node& child : Existing(FNode).children())
    if (child.type() == pugi::node_element && SameNameIgnoringCase(child.name(), name))
      return TXmlNode(child.internal_object());
  return TXmlNode();
}

TXmlNode TXmlNode::AddChild(std::string_view name) {
  pugi::xml_node child = Existing(FNode).append_child(pugi::node_element);
  child.set_name(std::string(name).c_str());
  return TXmlNode(child.internal_object());
}

void TXmlNode::MoveTo(TXmlNode newParent) {
  const pugi::xml_node node = Existing(FNode);
  if (!Parent()) throw EListError("The root element cannot be moved");
  if (!Existing(newParent.FNode).append_move(node))
    throw EListError("An element cannot be moved into itself or into another document");
}

void TXmlNode::RemoveChild(TXmlNode child) {
  pugi::xml_node node = Existing(FNode);
  if (Existing(child.FNode).parent() != node)
    throw EListError("The element to remove is not a child of this element");
  node.remove_child(pugi::xml_node(child.FNode));
}

void TXmlNode::Clear() {
  pugi::xml_node node = Existing(FNode);
  node.text().set("");
  node.remove_children();
  node.remove_attributes();
  node.set_name("");
}

int TXmlNode::AttributeCount() const {
  const auto attributes = Existing(FNode).attributes();
  return static_cast<int>(std::distance(attributes.begin(), attributes.end()));
}

namespace {
pugi::xml_attribute AttributeAt(pugi::xml_node node, int index) {
  const int wanted = index;
  for (const pugi::xml_attribute& attribute : node.attributes())
    if (index-- == 0) return attribute;
  RaiseListIndexError(wanted);
}
}  // namespace

std::string TXmlNode::AttributeName(int index) const {
  return AttributeAt(Existing(FNode), index).name();
}

std::string TXmlNode::AttributeValue(int index) const {
  return AttributeAt(Existing(FNode), index).value();
}

std::string TXmlNode::Attribute(std::string_view name) const {
  return Existing(FNode).attribute(std::string(name).c_str()).value();
}

bool TXmlNode::HasAttribute(std::string_view name) const {
  return static_cast<bool>(Existing(FNode).attribute(std::string(name).c_str()));
}

void TXmlNode::SetAttribute(std::string_view name, std::string_view value) {
  pugi::xml_node node = Existing(FNode);
  const std::string attributeName(name);
  pugi::xml_attribute attribute = node.attribute(attributeName.c_str());
  if (!attribute) attribute = node.append_attribute(attributeName.c_str());
  attribute.set_value(std::string(value).c_str());
}

void TXmlNode::SetAttribute(std::string_view name, std::int32_t value) {
  SetAttribute(name, IntegerText(value));
}

void TXmlNode::WriteString(std::string_view name, std::string_view value) {
  TXmlNode child = FindChild(name);
  if (!child) child = AddChild(name);
  child.SetValue(value);
}

void TXmlNode::WriteInteger(std::string_view name, std::int32_t value) {
  WriteString(name, IntegerText(value));
}

void TXmlNode::WriteFloat(std::string_view name, double value) {
  WriteString(name, XmlFloatText(value));
}

void TXmlNode::WriteBool(std::string_view name, bool value) {
  WriteString(name, XmlBoolText(value));
}

std::string TXmlNode::ReadString(std::string_view name, std::string_view defaultValue) const {
  const TXmlNode child = FindChild(name);
  return child ? child.Value() : std::string(defaultValue);
}

std::int32_t TXmlNode::ReadInteger(std::string_view name, std::int32_t defaultValue) const {
  const TXmlNode child = FindChild(name);
  if (!child) return defaultValue;
  return ParseXmlInteger(child.Value()).value_or(defaultValue);
}

double TXmlNode::ReadFloat(std::string_view name, double defaultValue) const {
  const TXmlNode child = FindChild(name);
  double value = 0;
  if (!child || ParseXmlFloat(child.Value(), value) != TXmlFloatParse::xfpValid)
    return defaultValue;
  return value;
}

bool TXmlNode::ReadBool(std::string_view name, bool defaultValue) const {
  const TXmlNode child = FindChild(name);
  if (!child) return defaultValue;
  return ParseXmlBool(child.Value()).value_or(defaultValue);
}

// ---------------------------------------------------------------------------
// TXmlDocument

TXmlDocument::TXmlDocument() : FDocument(std::make_unique<pugi::xml_document>()) {}

TXmlDocument::~TXmlDocument() = default;

void TXmlDocument::Swap(TXmlDocument& other) noexcept {
  FDocument.swap(other.FDocument);
  FParsedText.swap(other.FParsedText);
}

void TXmlDocument::LoadFromFile(const std::string& fileName) {
  // The file's bytes are let go once decoded, and read again only for the
  // position of a problem: a store is held once as text, not twice.
  auto decodedFile = [&fileName] { return DecodeXmlBytes(ReadFileContents(fileName), fileName); };
  std::string text = decodedFile();
  Parse(std::move(text), decodedFile, fileName);
}

void TXmlDocument::LoadFromText(std::string_view bytes, const std::string& sourceName) {
  Parse(
      DecodeXmlBytes(bytes, sourceName), [&] { return DecodeXmlBytes(bytes, sourceName); },
      sourceName);
}

void TXmlDocument::Parse(std::string text, const std::function<std::string()>& originalText,
                         const std::string& sourceName) {
  // pugixml would end a value at a NUL, raw or as "&#0;", and pass the other
  // characters XML forbids.
  CheckXmlCharacters(text, sourceName);
  // The document's strings point into the text it was parsed from, which
  // therefore lives as long as the document, at an address that never moves.
  auto parsedText = std::make_unique<std::string>(std::move(text));
  auto document = std::make_unique<pugi::xml_document>();
  // As a fragment, text outside the root is kept, so that it can be refused.
  // An element's text is kept as its value rather than as a node of its own:
  // most elements of a store hold one number, and a node for each would
  // more than double the memory a large store takes.
  const pugi::xml_parse_result result = document->load_buffer_inplace(
      parsedText->data(), parsedText->size(),
      pugi::parse_default | pugi::parse_fragment | pugi::parse_embed_pcdata, pugi::encoding_utf8);
  if (!result) {
    // What was parsed is let go before the text is produced again.
    document.reset();
    parsedText.reset();
    const std::string original = originalText();
    RaiseAt(sourceName, original, result.offset, ParseFailure(result, original));
  }
  CheckStructure(*document, originalText, sourceName);
  FDocument = std::move(document);
  FParsedText = std::move(parsedText);
}

void TXmlDocument::CreateRoot(std::string_view name) {
  FDocument->reset();
  FParsedText.reset();
  FDocument->append_child(pugi::node_element).set_name(std::string(name).c_str());
}

TXmlNode TXmlDocument::Root() const {
  const pugi::xml_node root = FDocument->document_element();
  return root ? TXmlNode(root.internal_object()) : TXmlNode();
}

void TXmlDocument::Clear() {
  if (TXmlNode root = Root()) root.Clear();
}

std::string TXmlDocument::SaveToText() const {
  const pugi::xml_node root = FDocument->document_element();
  if (!root || *root.name() == '\0') throw EXmlError("The document has no root element to save");
  return ReadableLayoutText(root);
}

std::string TXmlDocument::SaveToUtf8Text() const {
  const std::string text = DecodeXmlBytes(SaveToText(), "the document");
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + text.substr(text.find("\r\n"));
}

void TXmlDocument::SaveToFile(const std::string& fileName) const {
  ReplaceFileContents(fileName, SaveToText());
}
