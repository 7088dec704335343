// The readable layout a store is saved in. The walk keeps its own stack, so
// a deep document cannot overflow the program's.
#include <vector>

#include "XmlFormat.h"
#include "uXmlDocument.h"

namespace {

enum TContent { ctEmpty, ctText, ctElements, ctMixed };

bool IsText(const pugi::xml_node& node) {
  return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

TContent ContentOf(const pugi::xml_node& element) {
  bool elements = false;
  // A loaded element's first piece of text is its own value.
  bool text = *element.value() != '\0';
  for (const pugi::xml_node& child : element.children()) {
    if (child.type() == pugi::node_element) elements = true;
    if (IsText(child) && *child.value() != '\0') text = true;
  }
  if (elements) return text ? ctMixed : ctElements;
  return text ? ctText : ctEmpty;
}

bool IsWhiteSpaceOnly(const char* text) {
  for (; *text; ++text)
    if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n') return false;
  return true;
}

class TLayoutWriter {
 public:
  std::string Write(const pugi::xml_node& root) {
    FOut = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n";
    StartElement(root, 0, false);
    while (!FStack.empty()) {
      TFrame& frame = FStack.back();
      const pugi::xml_node child = frame.Next;
      if (!child) {
        EndElement(frame);
        FStack.pop_back();
        continue;
      }
      frame.Next = child.next_sibling();
      const bool inLine = !frame.Lines;
      const int depth = frame.Depth + 1;
      if (child.type() == pugi::node_element) {
        StartElement(child, depth, inLine);
      } else if (inLine && IsText(child)) {
        WriteText(child.value());
      }
    }
    return std::move(FOut);
  }

 private:
  struct TFrame {
    pugi::xml_node Element;
    pugi::xml_node Next;
    int Depth = 0;
    // The children go on lines of their own.
    bool Lines = false;
    // The element started on a line of its own, which its end tag closes.
    bool OwnLine = false;
  };

  void StartElement(const pugi::xml_node& element, int depth, bool inLine) {
    if (depth > TXmlDocument::MaxDepth)
      throw EXmlError("The document is nested more than " + std::to_string(TXmlDocument::MaxDepth) +
                      " levels deep and could not be read back");
    if (!inLine) FOut.append(static_cast<std::size_t>(2 * depth), ' ');
    FOut += '<';
    FEncoder.Append(FOut, element.name(), TWindows1252Encoder::ecName);
    for (const pugi::xml_attribute& attribute : element.attributes()) {
      FOut += ' ';
      FEncoder.Append(FOut, attribute.name(), TWindows1252Encoder::ecName);
      FOut += "=\"";
      FEncoder.Append(FOut, attribute.value(), TWindows1252Encoder::ecAttributeValue);
      FOut += '"';
    }
    const TContent content = ContentOf(element);
    if (content == ctEmpty) {
      FOut += "/>";
      if (!inLine) FOut += "\r\n";
      return;
    }
    FOut += '>';
    // Mixed content is kept on one line: added line breaks would change its text.
    const bool lines = content == ctElements && !inLine;
    if (lines) FOut += "\r\n";
    if (*element.value() != '\0') WriteText(element.value());
    FStack.push_back({element, element.first_child(), depth, lines, !inLine});
  }

  void EndElement(const TFrame& frame) {
    if (frame.Lines) FOut.append(static_cast<std::size_t>(2 * frame.Depth), ' ');
    FOut += "</";
    FEncoder.Append(FOut, frame.Element.name(), TWindows1252Encoder::ecName);
    FOut += '>';
    if (frame.OwnLine) FOut += "\r\n";
  }

  void WriteText(const char* text) {
    // A reader drops text that is only white space; references keep it.
    if (IsWhiteSpaceOnly(text)) {
      for (; *text; ++text) FOut += "&#" + std::to_string(static_cast<int>(*text)) + ";";
      return;
    }
    FEncoder.Append(FOut, text, TWindows1252Encoder::ecText);
  }

  std::string FOut;
  TWindows1252Encoder FEncoder;
  std::vector<TFrame> FStack;
};

}  // namespace

std::string ReadableLayoutText(const pugi::xml_node& root) {
  return TLayoutWriter().Write(root);
}
