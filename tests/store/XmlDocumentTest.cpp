// The XML document: its operations, the readable layout and the encodings.
#include <gtest/gtest.h>

#include "uNEATMisc.h"
#include "uStoreTestSupport.h"
#include "uXmlDocument.h"

namespace {

// Saves the document, loads the text into copy and returns that text, so a caller can check both
// the copy and the bytes. Nothing is caught here, so a save or load that throws fails the calling
// test.
std::string Reloaded(const TXmlDocument& document, TXmlDocument& copy) {
  const std::string text = document.SaveToText();
  copy.LoadFromText(text, "saved text");
  return text;
}

// The whole text is compared, which pins the CR LF line ends, the two-space indentation, the
// attribute order and the escapes. An empty value and a child without one both become a single
// tag.
TEST(XmlLayout, IsTheReadableLayoutInWindows1252) {
  TXmlDocument document;
  document.CreateRoot("Genotypes");
  TXmlNode root = document.Root();
  TXmlNode collection = root.AddChild("Collection");
  collection.SetAttribute("Name", "A & B <\"quoted\"> 'x'");
  collection.SetAttribute("Order", 2);
  TXmlNode entry = collection.AddChild("Genotype");
  entry.WriteString("Name", "Café €5");
  entry.WriteBool("Coords", false);
  entry.WriteString("Empty", "");
  entry.AddChild("Leaf");
  root.AddChild("Note").SetValue("1 < 2 & 3 > 2");
  root.AddChild("Collection").SetAttribute("Name", "Empty");

  // The literal is broken after \x80 because a hex escape takes every hex digit that follows it,
  // and the 5 would become part of the escape.
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n"
      "<Genotypes>\r\n"
      "  <Collection Name=\"A &amp; B &lt;&quot;quoted&quot;&gt; &apos;x&apos;\" Order=\"2\">\r\n"
      "    <Genotype>\r\n"
      "      <Name>Caf\xE9 \x80"
      "5</Name>\r\n"
      "      <Coords>False</Coords>\r\n"
      "      <Empty/>\r\n"
      "      <Leaf/>\r\n"
      "    </Genotype>\r\n"
      "  </Collection>\r\n"
      "  <Note>1 &lt; 2 &amp; 3 &gt; 2</Note>\r\n"
      "  <Collection Name=\"Empty\"/>\r\n"
      "</Genotypes>\r\n";
  EXPECT_EQ(document.SaveToText(), expected);
}

TEST(XmlLayout, AnEmptyRootIsOneTag) {
  TXmlDocument document;
  document.CreateRoot("Genotypes");
  EXPECT_EQ(document.SaveToText(),
            "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<Genotypes/>\r\n");
}

TEST(XmlLayout, ValuesComeBackExactly) {
  // An XML reader turns a raw carriage return into a newline, and a raw tab or newline in an
  // attribute into a space, so such values need more than plain copying to survive. The last two
  // entries are UTF-8 for C1 controls. U+0080 and U+009F share their numbers with the Windows-1252
  // bytes of € and Ÿ and must not come back as those.
  const std::vector<std::string> values = {"plain",
                                           "  padded  ",
                                           " ",
                                           "\t",
                                           "two\nlines",
                                           "carriage\rreturn",
                                           "tab\there",
                                           "a&b<c>d'e\"f",
                                           "Grüße, naïve façade",
                                           "€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ",
                                           "日本語 Ā ☃ 😀",
                                           "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D",
                                           "\xC2\x80\xC2\x9F control"};
  TXmlDocument document;
  document.CreateRoot("Root");
  for (const std::string& value : values) {
    TXmlNode child = document.Root().AddChild("Value");
    child.SetValue(value);
    child.SetAttribute("Copy", value);
  }
  TXmlDocument copy;
  Reloaded(document, copy);
  // This must stop the test on a mismatch, because the loop below uses the child count to index
  // values.
  ASSERT_EQ(copy.Root().ChildCount(), static_cast<int>(values.size()));
  for (int i = 0; i < copy.Root().ChildCount(); ++i) {
    EXPECT_EQ(copy.Root().Child(i).Value(), values[static_cast<std::size_t>(i)]) << "element " << i;
    EXPECT_EQ(copy.Root().Child(i).Attribute("Copy"), values[static_cast<std::size_t>(i)])
        << "attribute " << i;
  }
}

// XML 1.0 has no form for them, not even a reference, and a reader refuses
// them: a save must not write a file that cannot be read back.
TEST(XmlLayout, ControlCharactersAreRefusedAtSaving) {
  for (const char* value : {"bell\x07", "escape\x1B[31m", "\x01"}) {
    for (const bool asAttribute : {false, true}) {
      // Each case gets a fresh document, so that an exception can only come from the one place
      // that holds the character. SetAttribute and SetValue stand outside the try: they take the
      // character, and only the save refuses it.
      TXmlDocument document;
      document.CreateRoot("Root");
      if (asAttribute)
        document.Root().SetAttribute("Name", value);
      else
        document.Root().SetValue(value);
      // A try block instead of EXPECT_THROW, because the message is checked as well as the type.
      try {
        document.SaveToText();
        ADD_FAILURE() << "saved " << testing::PrintToString(std::string(value));
      } catch (const EXmlError& error) {
        EXPECT_NE(std::string(error.what()).find("which XML does not allow"), std::string::npos)
            << error.what();
      }
    }
  }
}

// References carry the decimal code point: Ā is U+0100 and gives 256, ☃ is U+2603 and gives 9731.
// The control U+0080 becomes &#128; because the byte 0x80 already means € in this encoding.
TEST(XmlLayout, CharactersOutsideWindows1252BecomeReferences) {
  TXmlDocument document;
  document.CreateRoot("Root");
  document.Root().SetAttribute("Name", "Ā☃");
  document.Root().SetValue("日本 😀 \xC2\x80");
  EXPECT_EQ(document.SaveToText(),
            "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n"
            "<Root Name=\"&#256;&#9731;\">&#26085;&#26412; &#128512; &#128;</Root>\r\n");
}

// Indenting inside Note would add white space to its text, so an element that mixes text and
// children stays on one line, while Root, which holds only elements, is still indented. Saving the
// copy gives the same text again, so the layout's own white space is not taken for content.
TEST(XmlLayout, MixedContentKeepsItsText) {
  TXmlDocument document;
  document.LoadFromText("<Root><Note>before <b>bold</b> after</Note><Other/></Root>", "mixed");
  TXmlDocument copy;
  const std::string text = Reloaded(document, copy);
  EXPECT_NE(text.find("  <Note>before <b>bold</b> after</Note>\r\n"), std::string::npos) << text;
  EXPECT_EQ(copy.SaveToText(), text);
}

TEST(XmlLayout, WritesNoDocumentItCouldNotReadBack) {
  TXmlDocument document;
  document.CreateRoot("Root");
  TXmlNode node = document.Root();
  // Leaves MaxDepth elements nested below the root, the deepest tree that still saves and loads.
  // The next AddChild succeeds, and it is the save that throws.
  for (int i = 0; i < TXmlDocument::MaxDepth; ++i) node = node.AddChild("Deep");
  TXmlDocument copy;
  Reloaded(document, copy);
  node.AddChild("TooDeep");
  EXPECT_THROW(document.SaveToText(), EXmlError);
}

// A new document and a cleared one are alike here: the root has no name, and there is no tag to
// write until CreateRoot gives it one.
TEST(XmlLayout, ANamelessRootCannotBeSaved) {
  TXmlDocument document;
  EXPECT_THROW(document.SaveToText(), EXmlError);
  document.CreateRoot("Root");
  document.Clear();
  EXPECT_THROW(document.SaveToText(), EXmlError);
}

// XML allows character references in values but not in names, so a name has to fit the encoding
// itself. Größe does, with ö as F6 and ß as DF, and 日本 does not. Once that child is removed, the
// same document saves.
TEST(XmlLayout, ANameOutsideWindows1252CannotBeSaved) {
  TXmlDocument document;
  document.LoadFromText("<Root><Größe/><日本/></Root>", "names");
  EXPECT_THROW(document.SaveToText(), EXmlError);
  document.Root().RemoveChild(document.Root().Child(1));
  EXPECT_NE(document.SaveToText().find("<Gr\xF6\xDF"
                                       "e/>"),
            std::string::npos);
}

TEST(XmlEncodings, TheDeclarationChoosesTheDecoding) {
  struct TCase {
    const char* Bytes;
    const char* Value;
  };
  // Value is UTF-8 whatever the encoding of Bytes. The byte 0x80 shows the difference between two
  // declarations: € under windows-1252, the control U+0080 under ISO-8859-1. Without a declared
  // encoding the bytes are read as UTF-8, and a UTF-8 byte order mark wins over a declaration that
  // says otherwise.
  const TCase cases[] = {
      {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><A>caf\xE9 \x80 \x9C</A>", "café € œ"},
      {"<?xml version='1.0' encoding='CP1252'?><A>\xFC</A>", "ü"},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><A>caf\xE9 \x80</A>", "café \xC2\x80"},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><A>café €</A>", "café €"},
      {"<?xml version=\"1.0\"?><A>café</A>", "café"},
      {"<A>café</A>", "café"},
      {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"windows-1252\"?><A>café</A>", "café"},
      // Windows maps the five bytes Windows-1252 leaves open to the C1 controls of the same number.
      {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><A>\x81\x8D\x8F\x90\x9D</A>",
       "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
  };
  for (const TCase& test : cases) {
    TXmlDocument document;
    document.LoadFromText(test.Bytes, "encoded");
    EXPECT_EQ(document.Root().Value(), test.Value) << test.Bytes;
  }
}

// The input already has the writer's layout, so the output can be compared as a whole, for all 128
// bytes from 0x80 to 0xFF.
TEST(XmlEncodings, Windows1252BytesSurviveAReadAndAWrite) {
  std::string bytes = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<A>";
  // The counter is an int because an unsigned char could never pass 0xFF and the loop would not
  // end.
  for (int byte = 0x80; byte <= 0xFF; ++byte) bytes += static_cast<char>(byte);
  bytes += "</A>\r\n";
  TXmlDocument document;
  document.LoadFromText(bytes, "all bytes");
  EXPECT_EQ(document.SaveToText(), bytes);
}

// Text is not counted as a child, so R has three. FindChild ignores case and takes the first match
// in document order, which makes "B" find b with the value 2. An index out of range or an unknown
// name gives a node that tests false, not an exception.
TEST(XmlNodes, ChildrenByIndexAndByName) {
  TXmlDocument document;
  document.LoadFromText("<R>text<A>1</A><b>2</b><B>3</B></R>", "children");
  const TXmlNode root = document.Root();
  EXPECT_EQ(root.ChildCount(), 3);
  EXPECT_EQ(root.Child(1).Name(), "b");
  EXPECT_FALSE(root.Child(3));
  EXPECT_FALSE(root.Child(-1));
  EXPECT_EQ(root.FindChild("B").Value(), "2");
  EXPECT_FALSE(root.FindChild("C"));
  EXPECT_FALSE(root.Parent());
  EXPECT_EQ(root.Child(0).Parent(), root);
}

// Comments, processing instructions and CDATA sections cut a value into pieces, which a read has
// to join: 10 and 0 give 100, and 1, 2 and 3 give 123.
TEST(XmlNodes, AValueSplitByACommentIsReadAndReplacedWhole) {
  for (const char* bytes : {"<R><A>10<!-- c -->0</A><B>1<?pi x?>2<![CDATA[3]]></B></R>",
                            "<R><A>10<?xml version=\"1.0\"?>0</A><B>12<!---->3</B></R>"}) {
    TXmlDocument document;
    document.LoadFromText(bytes, "split");
    TXmlNode root = document.Root();
    EXPECT_EQ(root.ReadFloat("A", 0), 100) << bytes;
    EXPECT_EQ(root.ReadString("B"), "123") << bytes;
    TXmlDocument copy;
    copy.LoadFromText(document.SaveToText(), "saved");
    EXPECT_EQ(copy.Root().ReadFloat("A", 0), 100) << bytes;
    // The new value has to replace all the pieces. Were only the first replaced, the first text
    // would read back as 723.
    root.FindChild("B").SetValue("7");
    EXPECT_EQ(root.ReadString("B"), "7") << bytes;
    EXPECT_NE(document.SaveToText().find("<B>7</B>"), std::string::npos) << bytes;
  }
}

// Writing follows the same rule as FindChild: FITNESS changes the first child, fitness, and leaves
// the second at 2, although neither is spelled that way. Count matches nothing and is appended.
// Reading "Fitness" also gives the first child's 7.5, not the exact spelling's 2.
TEST(XmlNodes, ChildValuesReplaceTheFirstOfTheirNameOrAppend) {
  TXmlDocument document;
  document.LoadFromText("<R><fitness>1</fitness><Fitness>2</Fitness></R>", "values");
  TXmlNode root = document.Root();
  root.WriteFloat("FITNESS", 7.5);
  root.WriteInteger("Count", -3);
  EXPECT_EQ(root.ChildCount(), 3);
  EXPECT_EQ(root.Child(0).Value(), "7.5");
  EXPECT_EQ(root.Child(1).Value(), "2");
  EXPECT_EQ(root.Child(2).Name(), "Count");
  EXPECT_EQ(root.ReadInteger("count", 0), -3);
  EXPECT_EQ(root.ReadFloat("Fitness", 0), 7.5);
}

// Numbers and booleans fall back when the child is missing or its text cannot be parsed, and a
// decimal comma counts as parsable. ReadString falls back only for a missing child: E exists and
// is empty, so it gives "" and not "d".
TEST(XmlNodes, ReadsFallBackToTheirDefaults) {
  TXmlDocument document;
  document.LoadFromText("<R><I>x</I><F>1,5</F><G>one</G><B>Yes</B><C>perhaps</C><E/></R>",
                        "defaults");
  const TXmlNode root = document.Root();
  EXPECT_EQ(root.ReadInteger("I", 9), 9);
  EXPECT_EQ(root.ReadInteger("Missing", 4), 4);
  EXPECT_EQ(root.ReadFloat("F", 0), 1.5);
  EXPECT_EQ(root.ReadFloat("G", -1), -1);
  EXPECT_TRUE(root.ReadBool("B", false));
  EXPECT_TRUE(root.ReadBool("C", true));
  EXPECT_FALSE(root.ReadBool("E", false));
  EXPECT_EQ(root.ReadString("E", "d"), "");
  EXPECT_EQ(root.ReadString("Missing", "d"), "d");
}

// Setting ID again replaces the value in place, so it keeps index 0 and the count stays 3. A
// missing attribute reads as "", and only HasAttribute tells it from an empty one. Unlike Child,
// an index past the end throws.
TEST(XmlNodes, AttributesKeepTheirOrder) {
  TXmlDocument document;
  document.CreateRoot("R");
  TXmlNode root = document.Root();
  root.SetAttribute("ID", 3);
  root.SetAttribute("TransferFunction", "Sigmoid");
  root.SetAttribute("NodeType", "input");
  root.SetAttribute("ID", "4");
  ASSERT_EQ(root.AttributeCount(), 3);
  EXPECT_EQ(root.AttributeName(0), "ID");
  EXPECT_EQ(root.AttributeValue(0), "4");
  EXPECT_EQ(root.AttributeName(2), "NodeType");
  EXPECT_EQ(root.Attribute("Missing"), "");
  EXPECT_FALSE(root.HasAttribute("Missing"));
  EXPECT_THROW(root.AttributeName(3), EListError);
}

// X arrives as the last child of B and brings Y along, and the handles a and b stay usable after
// the move.
TEST(XmlNodes, MoveAndRemoveTakeTheDescendants) {
  TXmlDocument document;
  document.LoadFromText("<R><A><X><Y/></X><Z/></A><B><W/></B></R>", "tree");
  TXmlNode root = document.Root();
  TXmlNode a = root.Child(0);
  TXmlNode b = root.Child(1);
  a.Child(0).MoveTo(b);
  EXPECT_EQ(a.ChildCount(), 1);
  EXPECT_EQ(b.ChildCount(), 2);
  EXPECT_EQ(b.Child(1).Name(), "X");
  EXPECT_EQ(b.Child(1).Child(0).Name(), "Y");
  // B cannot go into its own child X, since that would cut both off from the root in a ring. The
  // root itself cannot be moved either.
  EXPECT_THROW(b.MoveTo(b.Child(1)), EListError);
  EXPECT_THROW(root.MoveTo(a), EListError);
  root.RemoveChild(b);
  EXPECT_EQ(root.ChildCount(), 1);
  // Only a direct child can be removed: Z belongs to A and is a grandchild of the root.
  EXPECT_THROW(root.RemoveChild(a.Child(0)), EListError);
}

// After Clear, Root() still gives a real node, one with an empty name. A missing node would throw
// on these calls.
TEST(XmlNodes, ClearEmptiesTheRoot) {
  TXmlDocument document;
  document.LoadFromText("<R a=\"1\">v<A/></R>", "clear");
  document.Clear();
  EXPECT_EQ(document.Root().Name(), "");
  EXPECT_EQ(document.Root().Value(), "");
  EXPECT_EQ(document.Root().AttributeCount(), 0);
  EXPECT_EQ(document.Root().ChildCount(), 0);
}

// A default-constructed node stands for no element. The fallback of ReadString covers a missing
// child, not a missing parent, so it throws here too.
TEST(XmlNodes, AMissingElementIsACheckedError) {
  const TXmlNode none;
  EXPECT_THROW(none.Name(), EListError);
  EXPECT_THROW(none.Children(), EListError);
  EXPECT_THROW(none.ReadString("Name"), EListError);
}

// The root element is never closed, so the load throws. The old tree must stay until the new text
// has been read completely.
TEST(XmlDocument, AFailedLoadKeepsTheDocument) {
  TXmlDocument document;
  document.LoadFromText("<Kept/>", "good");
  EXPECT_THROW(document.LoadFromText("<Broken>", "bad"), EXmlError);
  EXPECT_EQ(document.Root().Name(), "Kept");
}

}  // namespace
