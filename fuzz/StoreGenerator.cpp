// Well-formed store files chosen by the bytes of a fuzzer input. Every byte
// picks one thing (a count, a name, a kind of number), so that mutating the
// input moves between nearby stores; an exhausted input reads as zeros,
// which ends every list.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <vector>

#include "uStoreFuzzTargets.h"

namespace {

// A cursor over the input, passed by reference through the whole generator. What a byte means
// depends on how many were taken before it, so adding, removing or reordering a call changes the
// store that a saved input produces. It holds a view, so the input must outlive it.
class TChoices {
 public:
  explicit TChoices(std::string_view bytes) : FBytes(bytes) {}

  // At the end FAt stays put and zeros follow. They end the lists, but they also take each branch
  // that tests for Below(n) == 0, including the ones that are otherwise rare.
  std::uint8_t Byte() { return FAt < FBytes.size() ? static_cast<std::uint8_t>(FBytes[FAt++]) : 0; }
  // 0 .. Count - 1, Count at most 256.
  int Below(int count) { return Byte() % count; }
  bool Flag() { return (Byte() & 1) != 0; }
  // The first byte is the highest: 01 02 03 04 gives 0x01020304.
  std::uint32_t Word() {
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i) word = (word << 8) | Byte();
    return word;
  }
  // Any bit pattern can come out, so the result may be a NaN, an infinity or a subnormal number.
  // The bytes 3F F0 followed by six zeros give 1.0.
  double RawDouble() {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = (bits << 8) | Byte();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  template <std::size_t N>
  const char* OneOf(const char* const (&texts)[N]) {
    // With 15 texts a byte of 200 picks index 5. An exhausted input picks the first text, and a
    // text listed twice is picked about twice as often.
    return texts[Below(static_cast<int>(N))];
  }

 private:
  std::string_view FBytes;
  std::size_t FAt = 0;
};

// ---------------------------------------------------------------------------
// Text in the file's encoding

enum TEncoding { enWindows1252, enLatin1, enUtf8, enUtf16 };

struct TEncodingChoice {
  // Decides how the bytes are written, whatever the spelling declared, so that several spellings
  // share one encoding.
  TEncoding Encoding;
  // The declaration's spelling; nullptr writes none (UTF-8 is then implied).
  const char* Declared;
};

constexpr TEncodingChoice Encodings[] = {
    {enWindows1252, "windows-1252"},
    {enWindows1252, "Windows-1252"},
    {enWindows1252, "CP1252"},
    {enLatin1, "ISO-8859-1"},
    {enUtf8, "UTF-8"},
    {enUtf8, "utf-8"},
    {enUtf8, nullptr},
    {enUtf16, "UTF-16"},
};

// Letters, the characters XML escapes, white space, and characters that one
// code page or the other cannot hold.
constexpr char32_t Palette[] = {
    'a',       'b',       'Z',       '0',       '9',       ' ',           '&',      '<',  '>',
    '"',       '\'',      ';',       '#',       ']',       '-',           '\t',     '\n', '\r',
    U'\u00e4', U'\u00e9', U'\u00a0', U'\u20ac', U'\u03a9', U'\U0001F600', U'\u0152'};

// Windows-1252 bytes 0x80 .. 0x9F that are not Latin-1.
int Windows1252Byte(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  // Of the bytes 0x80 to 0x9F only the two characters in Palette are mapped. Another one added
  // there without a case here gets -1 and is written as a character reference.
  if (c == U'\u20ac') return 0x80;
  if (c == U'\u0152') return 0x8C;
  return -1;
}

class TWriter {
 public:
  explicit TWriter(TEncoding encoding) : FEncoding(encoding) {}

  // ASCII markup, which every encoding but UTF-16 writes as it is.
  void Markup(std::string_view text) {
    // In UTF-16 even markup takes two bytes a character, so it has to pass through Character; the
    // other encodings can append the text unchanged.
    if (FEncoding != enUtf16) {
      FBytes += text;
      return;
    }
    for (const char c : text) Character(static_cast<unsigned char>(c));
  }
  // Text or an attribute value, escaped as XML needs and as the input asks.
  void Value(const std::u32string& text, bool attribute, TChoices& choices) {
    // Drawn once for the whole text: about one text in eight has its characters written as numeric
    // references, except those the named cases below catch first.
    const bool references = choices.Below(8) == 0;
    for (const char32_t c : text) {
      if (c == '&')
        Markup("&amp;");
      else if (c == '<')
        Markup("&lt;");
      else if (c == '>')
        Markup(choices.Flag() ? "&gt;" : ">");
      else if (c == '"' && attribute)
        Markup("&quot;");
      else if (c == '\'' && choices.Flag())
        Markup("&apos;");
      else if (references || !Encodable(c))
        Reference(c, choices.Flag());
      else
        Character(c);
    }
  }
  // A number or a flag: ASCII, written as it is.
  void Number(std::string_view text) { Markup(text); }
  // Must be the first thing written. In UTF-16 it comes out as FF FE, which matches the
  // low-byte-first order of Unit.
  void ByteOrderMark() { Character(U'\uFEFF'); }

  // Moves the bytes out, so it is the last call on a writer.
  std::string Take() { return std::move(FBytes); }

 private:
  bool Encodable(char32_t c) const {
    switch (FEncoding) {
      case enWindows1252:
        return Windows1252Byte(c) >= 0;
      case enLatin1:
        return c <= 0xFF;
      case enUtf8:
      case enUtf16:
        return true;
    }
    return false;
  }
  // The euro sign becomes 8364 in decimal or 20ac in hexadecimal. The digits are ASCII, so a
  // reference can stand for a character the encoding lacks. to_chars adds no terminating zero,
  // hence the length taken from end.ptr.
  void Reference(char32_t c, bool hexadecimal) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<std::uint32_t>(c),
                                   hexadecimal ? 16 : 10);
    Markup(hexadecimal ? "&#x" : "&#");
    Markup(std::string_view(digits, static_cast<std::size_t>(end.ptr - digits)));
    Markup(";");
  }
  void Character(char32_t c) {
    switch (FEncoding) {
      case enWindows1252:
        // The character must be encodable, as Value checks first; a -1 from Windows1252Byte would
        // be written as the byte FF.
        FBytes += static_cast<char>(Windows1252Byte(c));
        break;
      case enLatin1:
        FBytes += static_cast<char>(c);
        break;
      case enUtf8:
        Utf8(c);
        break;
      case enUtf16:
        Utf16(c);
        break;
    }
  }
  // One to four bytes, by the size of the code point: the euro sign, U+20AC, falls in the
  // three-byte range and gives E2 82 AC.
  void Utf8(char32_t c) {
    if (c < 0x80) {
      FBytes += static_cast<char>(c);
    } else if (c < 0x800) {
      FBytes += static_cast<char>(0xC0 | (c >> 6));
      FBytes += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      FBytes += static_cast<char>(0xE0 | (c >> 12));
      FBytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      FBytes += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      FBytes += static_cast<char>(0xF0 | (c >> 18));
      FBytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      FBytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      FBytes += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  void Unit(std::uint32_t unit) {
    FBytes += static_cast<char>(unit & 0xFF);
    FBytes += static_cast<char>(unit >> 8);
  }
  // Code points from 0x10000 up need a surrogate pair: U+1F600 leaves 0xF600, whose upper bits
  // give D83D and lower ten bits DE00, written as 3D D8 00 DE.
  void Utf16(char32_t c) {
    if (c < 0x10000) {
      Unit(c);
    } else {
      Unit(0xD800 + ((c - 0x10000) >> 10));
      Unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }

  TEncoding FEncoding;
  std::string FBytes;
};

// ---------------------------------------------------------------------------
// Values

std::u32string FreeText(TChoices& choices) {
  std::u32string text;
  // Zero to eleven characters; the length is drawn before the characters, so a zero byte gives an
  // empty text.
  for (int length = choices.Below(12); length > 0; --length)
    text += Palette[choices.Below(static_cast<int>(std::size(Palette)))];
  return text;
}

std::string Decimal(long long value) {
  return std::to_string(value);
}

// Known holds the numbers already given out in this entry. Reusing one is how duplicates arise and
// how a link can name a node with an unusual ID; the other cases give small numbers, the limits of
// 32 bits and malformed text.
std::string IntegerText(TChoices& choices, const std::vector<std::string>& known) {
  static const char* const Odd[] = {"",    " 3",         "3 ",         "+3",         "03",
                                    "3.0", "1e3",        "0x10",       "9999999999", "-0",
                                    "--1", "2147483648", "-2147483649"};
  switch (choices.Below(12)) {
    case 0:
    case 1:
    case 2:
    case 3:
      return Decimal(choices.Below(16));
    case 4:
      return "-1";
    case 5:
      return "2147483647";
    case 6:
      return "2147483646";
    case 7:
      return "-2147483648";
    case 8:
      return Decimal(static_cast<std::int32_t>(choices.Word()));
    case 9:
      return choices.OneOf(Odd);
    default:
      // An empty list must be caught before the remainder is taken, and then no second byte is
      // used. With five known numbers a byte of 7 picks index 2.
      return known.empty() ? "0" : known[static_cast<std::size_t>(choices.Byte()) % known.size()];
  }
}

std::string ShortestText(double value) {
  char buffer[64];
  // Gives the fewest digits that read back as the same double, with a point whatever the locale.
  // The longest such text fits well inside the buffer.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end.ptr);
}

std::string FloatText(TChoices& choices) {
  static const char* const Special[] = {
      "nan",     "NaN",    "-nan",  "inf",      "-inf",   "INF",        "Infinity",
      "1e308",   "-1e308", "1e309", "4.9e-324", "1e-400", "2.5E-7",     "1E15",
      "-0",      "",       " 1.5 ", "1,5",      "1.5.5",  "0x1p3",      "1e",
      "e5",      ".5",     "5.",    "+.5e-3",   "-1",     "2147483647", "1.7976931348623157e308",
      "1,5E-3,2"};
  std::string text;
  switch (choices.Below(6)) {
    case 0:
    case 1:
      // Eighths from -16 to 15.875, which are exact in binary: the byte F4 is -12 and gives -1.5.
      text = ShortestText(static_cast<std::int8_t>(choices.Byte()) / 8.0);
      break;
    case 2:
      text = ShortestText(choices.RawDouble());
      break;
    case 3:
      text = choices.OneOf(Special);
      break;
    case 4:
      text = ShortestText(static_cast<std::int8_t>(choices.Byte()) * 1e-6);
      break;
    default:
      // Takes four bytes from the input but uses the first two, as a signed number of thousands.
      text = ShortestText(static_cast<std::int16_t>(choices.Word() >> 16) * 1e3);
      break;
  }
  // Drawn for each number apart from the store's DecimalSeparator, so one file can mix both marks.
  // It also applies to the special texts.
  if (choices.Below(4) == 0)
    for (char& c : text)
      if (c == '.') c = ',';
  return text;
}

std::string BoolText(TChoices& choices) {
  static const char* const Texts[] = {"True", "False", "true", "FALSE", "T", "F",     "Y",    "N",
                                      "yes",  "no",    "1",    "0",     "",  "maybe", " True"};
  return choices.OneOf(Texts);
}

// ---------------------------------------------------------------------------
// Elements

struct TAttribute {
  std::string Name;
  std::string Number;   // written as it is, or
  std::u32string Text;  // escaped
  // Selects which of the two values Write uses; the other is ignored.
  bool IsText = false;
};

// An element as a tree the writer lays out.
struct TElement {
  std::string Name;
  std::vector<TAttribute> Attributes;
  std::string Number;
  std::u32string Text;
  // Chooses Text over Number. InCData matters only when this is set.
  bool TextValue = false;
  bool InCData = false;
  std::vector<TElement> Children;
};

TElement NumberElement(std::string name, std::string number) {
  TElement element;
  element.Name = std::move(name);
  element.Number = std::move(number);
  return element;
}

TAttribute NumberAttribute(std::string name, std::string number) {
  return {std::move(name), std::move(number), {}, false};
}

// Unknown elements nested Depth deep; more than the reader allows, sometimes.
TElement Nest(TChoices& choices) {
  // A quarter of the nests are 250 to 261 elements deep, the others 1 to 8.
  const int depth = choices.Below(4) == 0 ? 250 + choices.Below(12) : 1 + choices.Below(8);
  TElement innermost;
  innermost.Name = "Deep";
  // Built from the inside out by moving each element into its new parent, so nothing is copied. A
  // depth of 3 gives Note around Node around Deep.
  for (int level = 1; level < depth; ++level) {
    TElement outer;
    outer.Name = level % 2 ? "Node" : "Note";
    outer.Children.push_back(std::move(innermost));
    innermost = std::move(outer);
  }
  return innermost;
}

// Children in a different order, sometimes, or with something added.
void Stir(std::vector<TElement>& children, TChoices& choices) {
  // Also keeps the remainders below from dividing by zero. Lists this short take no byte from the
  // input.
  if (children.size() < 2) return;
  for (int swaps = choices.Below(3); swaps > 0; --swaps)
    std::swap(children[static_cast<std::size_t>(choices.Byte()) % children.size()],
              children[static_cast<std::size_t>(choices.Byte()) % children.size()]);
}

// What the genotypes must fit to be drawn.
struct TRenderShape {
  bool UseColor = false;
};

// When shaped, the index fixes the type: with an inputCount of 4, nodes 0 to 3 are inputs, node 4
// is the output and later ones are hidden. The ID is then mostly the index as well. Otherwise both
// come freely from the input.
TElement NodeElement(TChoices& choices, int index, int inputCount, bool shaped,
                     std::vector<std::string>& nodeIDs) {
  static const char* const Functions[] = {"Sigmoid", "Gaussian", "sigmoid", "GAUSSIAN", "Tanh", ""};
  static const char* const Types[] = {"input", "output", "hidden", "Input", "OUTPUT", "bias", ""};
  TElement node;
  node.Name = choices.Below(16) == 0 ? "node" : "Node";
  const std::string id =
      shaped && choices.Below(8) != 0 ? Decimal(index) : IntegerText(choices, nodeIDs);
  // Recorded even when the ID attribute is left out below, so a link can refer to a node that does
  // not state its ID.
  nodeIDs.push_back(id);
  const char* type = shaped ? (index < inputCount    ? "input"
                               : index == inputCount ? "output"
                                                     : "hidden")
                            : choices.OneOf(Types);
  const char* function =
      choices.Below(4) == 0 ? choices.OneOf(Functions) : (choices.Flag() ? "Sigmoid" : "Gaussian");
  if (choices.Below(16) != 0) node.Attributes.push_back(NumberAttribute("ID", id));
  node.Attributes.push_back(NumberAttribute("TransferFunction", function));
  if (choices.Below(16) != 0) node.Attributes.push_back(NumberAttribute("NodeType", type));
  if (choices.Below(8) != 0) node.Children.push_back(NumberElement("XPos", FloatText(choices)));
  if (choices.Below(8) != 0) node.Children.push_back(NumberElement("YPos", FloatText(choices)));
  // A second spelling that differs only in case, possibly beside the proper one.
  if (choices.Below(16) == 0) node.Children.push_back(NumberElement("yPos", FloatText(choices)));
  if (choices.Below(32) == 0) node.Children.push_back(Nest(choices));
  Stir(node.Children, choices);
  return node;
}

TElement LinkElement(TChoices& choices, const std::vector<std::string>& nodeIDs,
                     std::vector<std::string>& innovations, int index) {
  TElement link;
  link.Name = choices.Below(16) == 0 ? "LINK" : "Link";
  // Mostly the link's index, so that most innovation numbers within an entry differ; the rest may
  // repeat an earlier one or be no number at all.
  const std::string innovation =
      choices.Below(4) != 0 ? Decimal(index) : IntegerText(choices, innovations);
  innovations.push_back(innovation);
  if (choices.Below(16) != 0)
    link.Attributes.push_back(NumberAttribute("InnovationID", innovation));
  if (choices.Below(8) != 0) link.Children.push_back(NumberElement("Weight", FloatText(choices)));
  // Both ends are drawn independently. A link may therefore join a node to itself, repeat another
  // link or name a node that does not exist.
  link.Children.push_back(NumberElement("HeadNodeID", IntegerText(choices, nodeIDs)));
  link.Children.push_back(NumberElement("TailNodeID", IntegerText(choices, nodeIDs)));
  if (choices.Below(16) == 0) link.Children.push_back(NumberElement("weight", FloatText(choices)));
  Stir(link.Children, choices);
  return link;
}

TElement EntryElement(TChoices& choices, const TRenderShape& shape) {
  TElement entry;
  entry.Name = choices.Below(16) == 0 ? (choices.Flag() ? "genotype" : "Entry") : "Genotype";
  if (choices.Below(16) != 0)
    entry.Attributes.push_back(NumberAttribute(
        "MaxNodeDepth", choices.Flag() ? Decimal(choices.Below(8)) : IntegerText(choices, {})));

  TElement name;
  name.Name = "Name";
  name.Text = FreeText(choices);
  name.TextValue = true;
  name.InCData = choices.Below(8) == 0;
  entry.Children.push_back(std::move(name));
  // Drawn before the elements that state them, because inputCount below depends on them. In a
  // quarter of the cases BoolText writes something else, so the stated option can disagree with
  // the number of inputs.
  const bool coords = choices.Flag();
  const bool perlin = choices.Flag();
  entry.Children.push_back(
      NumberElement("Coords", choices.Below(4) ? (coords ? "True" : "False") : BoolText(choices)));
  entry.Children.push_back(NumberElement(
      "PerlinNoise", choices.Below(4) ? (perlin ? "True" : "False") : BoolText(choices)));
  entry.Children.push_back(NumberElement("Fitness", FloatText(choices)));

  // Most genotypes have the inputs the entry's options ask for, so that
  // they get as far as the renderer.
  const bool shaped = choices.Below(4) != 0;
  // With coords and colour but no noise this is 1 + 3 + 3 = 7, and a shaped entry then has 8 to 13
  // nodes: the inputs, one output and up to five hidden ones.
  const int inputCount = 1 + (coords ? 3 : 0) + (perlin ? 4 : 0) + (shape.UseColor ? 3 : 0);
  const int nodeCount = shaped ? inputCount + 1 + choices.Below(6) : choices.Below(12);
  std::vector<std::string> nodeIDs;
  for (int i = 0; i < nodeCount; ++i)
    entry.Children.push_back(NodeElement(choices, i, inputCount, shaped, nodeIDs));
  std::vector<std::string> innovations;
  // The nodes must be made first, since links pick from nodeIDs. Up to 23 links follow, and the
  // count is drawn once.
  for (int i = 0, linkCount = choices.Below(24); i < linkCount; ++i)
    entry.Children.push_back(LinkElement(choices, nodeIDs, innovations, i));
  if (choices.Below(16) == 0) entry.Children.push_back(Nest(choices));
  // Runs last, so it can put a link before its nodes or the name among them.
  Stir(entry.Children, choices);
  return entry;
}

TElement CollectionElement(TChoices& choices, const TRenderShape& shape) {
  static const char* const Names[] = {"Collection", "Collection", "Collection",
                                      "collection", "COLLECTION", "Note"};
  TElement collection;
  // The proper name fills three of the six places, so about half of the collections carry it.
  collection.Name = choices.OneOf(Names);
  if (choices.Below(8) != 0) {
    TAttribute name{"Name", {}, FreeText(choices), true};
    collection.Attributes.push_back(std::move(name));
  }
  for (int i = 0, count = choices.Below(5); i < count; ++i)
    collection.Children.push_back(EntryElement(choices, shape));
  if (choices.Below(16) == 0) collection.Children.push_back(Nest(choices));
  return collection;
}

// ---------------------------------------------------------------------------
// Layout

struct TLayout {
  const char* LineEnd = "\r\n";
  int Indent = 2;
  // Deep nests indent no further: their white space only costs time.
  std::string Indentation(int level) const {
    // At two spaces a level, level 250 is indented by 24 spaces like level 12.
    return std::string(static_cast<std::size_t>(std::min(level, 12) * Indent), ' ');
  }
};

// Writes the element and its children recursively, drawing further choices for quotes, escapes and
// empty tags. The tree is complete by then, so these bytes come after all those that shaped it.
void Write(TWriter& writer, const TElement& element, int level, const TLayout& layout,
           TChoices& choices) {
  writer.Markup(layout.Indentation(level));
  if (choices.Below(64) == 0) {
    writer.Markup("<!-- -- x -->");
    writer.Markup(layout.LineEnd);
  }
  writer.Markup("<" + element.Name);
  for (const TAttribute& attribute : element.Attributes) {
    const bool single = choices.Below(8) == 0;
    writer.Markup(" " + attribute.Name + (single ? "='" : "=\""));
    if (attribute.IsText) {
      std::u32string text = attribute.Text;
      // An apostrophe inside apostrophes must be a reference.
      if (single)
        for (char32_t& c : text)
          if (c == '\'') c = '"';
      // The copy has double quotes in place of apostrophes, and Value always escapes those in an
      // attribute. A bare apostrophe, which Value may write, would end a value in single quotes
      // early.
      writer.Value(text, true, choices);
    } else {
      writer.Number(attribute.Number);
    }
    writer.Markup(single ? "'" : "\"");
  }
  const bool hasValue = element.TextValue ? !element.Text.empty() : !element.Number.empty();
  // An element with neither value nor children is written in one of the two equivalent empty
  // forms.
  if (!hasValue && element.Children.empty()) {
    writer.Markup(choices.Below(4) == 0 ? "></" + element.Name + ">" : "/>");
    writer.Markup(layout.LineEnd);
    return;
  }
  writer.Markup(">");
  if (element.TextValue && element.InCData) {
    // "]]>" cannot stand inside a CDATA section; the palette has no such text.
    std::u32string text = element.Text;
    writer.Markup("<![CDATA[");
    for (const char32_t c : text) {
      const std::u32string one(1, c == ']' ? U'-' : c);
      writer.Value(one, false, choices);
    }
    writer.Markup("]]>");
  } else if (element.TextValue) {
    writer.Value(element.Text, false, choices);
  } else {
    writer.Number(element.Number);
  }
  if (!element.Children.empty()) {
    writer.Markup(layout.LineEnd);
    for (const TElement& child : element.Children) Write(writer, child, level + 1, layout, choices);
    // The end tag gets its own indentation only after children; after a plain value it follows
    // directly, so no white space is added to the value.
    writer.Markup(layout.Indentation(level));
  }
  writer.Markup("</" + element.Name + ">");
  writer.Markup(layout.LineEnd);
}

}  // namespace

// Draws the reading options first, then the encoding and layout, then the tree, and writes it
// last. An empty input gives a comma as separator, no colour, step 1 and a windows-1252 file whose
// root, spelled genotypes, holds no collection but one nest 250 deep.
TGeneratedStore GenerateStore(std::string_view bytes) {
  TChoices choices(bytes);
  TGeneratedStore store;
  store.DecimalSeparator = choices.Below(4) == 0 ? ',' : '.';
  store.UseColor = choices.Flag();
  store.ModifyPerlin = choices.Below(4) == 0;
  // Repeated values are picked more often.
  static constexpr int Steps[] = {1, 1, 2, 3, 4, 4, 5, 16, 17};
  store.Step = Steps[choices.Below(static_cast<int>(std::size(Steps)))];

  const TEncodingChoice encoding = Encodings[choices.Below(static_cast<int>(std::size(Encodings)))];
  TLayout layout;
  layout.LineEnd = choices.Below(4) == 0 ? "\n" : "\r\n";
  layout.Indent = choices.Below(4) == 0 ? choices.Below(4) : 2;

  TElement root;
  root.Name = choices.Below(16) == 0 ? "genotypes" : "Genotypes";
  // Carries the colour option drawn above into the entries, so that their input counts match the
  // option returned with the store.
  const TRenderShape shape{store.UseColor};
  for (int i = 0, count = choices.Below(4); i < count; ++i)
    root.Children.push_back(CollectionElement(choices, shape));
  if (choices.Below(16) == 0) root.Children.push_back(Nest(choices));

  TWriter writer(encoding.Encoding);
  // Has to come before the declaration, as a mark is recognised only at the very start.
  if (encoding.Encoding == enUtf16) writer.ByteOrderMark();
  if (encoding.Declared) {
    writer.Markup("<?xml version=\"1.0\" encoding=\"");
    writer.Markup(encoding.Declared);
    writer.Markup(choices.Below(8) == 0 ? "\" standalone=\"yes\"?>" : "\"?>");
    writer.Markup(layout.LineEnd);
  }
  Write(writer, root, 0, layout, choices);
  store.Text = writer.Take();
  return store;
}
