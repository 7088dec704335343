/*
 * Records drawing calls as SVG markup. Every shape, line and text is appended to one string with
 * the brush, pen and position in force at that moment, so a colour must be set before the call it
 * is meant for, and later elements cover earlier ones. Text is measured by counting characters,
 * and the same measure sizes its background and its drawn width. Document wraps what has been
 * gathered so far and leaves it in place.
 */
#include <cstdio>

#include "uSvgGenotypeCanvas.h"

namespace {

// The baseline below a text's top edge.
constexpr int TextAscent = 9;
constexpr int FontSize = 10;

std::string ColorText(TCanvasColor color) {
  // Seven characters and the closing zero fill this exactly: red 255, green 128, blue 0 gives
  // "#ff8000".
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", color.Red, color.Green, color.Blue);
  return text;
}

std::string Number(double value) {
  char text[32];
  // Drops trailing zeros, so 12.0 is written as "12" and 4.5 as "4.5".
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// The length of the UTF-8 sequence a lead byte starts, 0 for a byte that
// starts none.
int SequenceLength(unsigned char lead) {
  // The gaps between these ranges are deliberate: 0x80 to 0xBF only continue a sequence, 0xC0 and
  // 0xC1 could start only overlong forms, and bytes above 0xF4 would lead past U+10FFFF.
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether Text holds a well-formed sequence of Length bytes at I (no
// overlong form, no surrogate, nothing above U+10FFFF).
bool WellFormed(const std::string& text, std::size_t i, int length) {
  // Must come first, since the checks below read all Length bytes.
  if (i + static_cast<std::size_t>(length) > text.size()) return false;
  const auto byte = [&](int k) { return static_cast<unsigned char>(text[i + k]); };
  for (int k = 1; k < length; ++k)
    if ((byte(k) & 0xC0) != 0x80) return false;
  // For these four lead bytes the second byte settles it: after 0xE0 a value below 0xA0 would
  // encode something under U+0800, which fits in two bytes, and after 0xED a value from 0xA0 on
  // would be a surrogate.
  if (length == 3 && byte(0) == 0xE0 && byte(1) < 0xA0) return false;
  if (length == 3 && byte(0) == 0xED && byte(1) >= 0xA0) return false;
  if (length == 4 && byte(0) == 0xF0 && byte(1) < 0x90) return false;
  if (length == 4 && byte(0) == 0xF4 && byte(1) >= 0x90) return false;
  return true;
}

}  // namespace

std::string XmlEscaped(const std::string& text) {
  // U+FFFD, the replacement character, in UTF-8.
  constexpr const char* Replacement = "\xEF\xBF\xBD";
  std::string escaped;
  escaped.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const int length = SequenceLength(byte);
    if (length == 0 || !WellFormed(text, i, length)) {
      escaped += Replacement;
      // Steps over one byte only, so that a good character after a broken one survives: 0xC3
      // followed by "A" gives the replacement and then "A".
      ++i;
      continue;
    }
    if (length > 1) {
      escaped.append(text, i, static_cast<std::size_t>(length));
      i += static_cast<std::size_t>(length);
      continue;
    }
    switch (byte) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        // XML 1.0 allows no control character below 0x20 but these three, not even as a numeric
        // reference, so escaping would not help.
        if ((byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7F)
          escaped += Replacement;
        else
          escaped += static_cast<char>(byte);
    }
    ++i;
  }
  return escaped;
}

TSvgGenotypeCanvas::TSvgGenotypeCanvas(int width, int height) : FWidth(width), FHeight(height) {}

TCanvasRect TSvgGenotypeCanvas::ClipRect() const {
  return {0, 0, FWidth, FHeight};
}

void TSvgGenotypeCanvas::FillRect(const TCanvasRect& rect) {
  FElements += "<rect x=\"" + std::to_string(rect.Left) + "\" y=\"" + std::to_string(rect.Top) +
               "\" width=\"" + std::to_string(rect.Right - rect.Left) + "\" height=\"" +
               std::to_string(rect.Bottom - rect.Top) + "\" fill=\"" + ColorText(FBrush) + "\"/>\n";
}

void TSvgGenotypeCanvas::SetBrushColor(TCanvasColor color) {
  FBrush = color;
}

void TSvgGenotypeCanvas::SetPenColor(TCanvasColor color) {
  FPen = color;
}

void TSvgGenotypeCanvas::SetPenWidth(int width) {
  FPenWidth = width;
}

// The pen has no other style.
void TSvgGenotypeCanvas::SetPenStyleSolid() {}

void TSvgGenotypeCanvas::Ellipse(const TCanvasRect& box) {
  // The box's right and bottom edges lie outside the ellipse, as the
  // windows draw it.
  const double width = box.Right - box.Left - 1;
  const double height = box.Bottom - box.Top - 1;
  // A box from 10 to 20 has width 9, centre 15 and radius 4.5, so the outline runs from 10.5 to
  // 19.5, the centres of its first and last pixels.
  FElements += "<ellipse cx=\"" + Number(box.Left + 0.5 + width / 2) + "\" cy=\"" +
               Number(box.Top + 0.5 + height / 2) + "\" rx=\"" + Number(width / 2) + "\" ry=\"" +
               Number(height / 2) + "\" fill=\"" + ColorText(FBrush) + "\" stroke=\"" +
               ColorText(FPen) + "\" stroke-width=\"" + std::to_string(FPenWidth) + "\"/>\n";
}

// Same geometry as Ellipse, but unfilled, so that what was drawn beneath stays visible.
void TSvgGenotypeCanvas::EllipseOutline(const TCanvasRect& box) {
  const double width = box.Right - box.Left - 1;
  const double height = box.Bottom - box.Top - 1;
  FElements += "<ellipse cx=\"" + Number(box.Left + 0.5 + width / 2) + "\" cy=\"" +
               Number(box.Top + 0.5 + height / 2) + "\" rx=\"" + Number(width / 2) + "\" ry=\"" +
               Number(height / 2) + "\" fill=\"none\" stroke=\"" + ColorText(FPen) +
               "\" stroke-width=\"" + std::to_string(FPenWidth) + "\"/>\n";
}

void TSvgGenotypeCanvas::MoveTo(int x, int y) {
  FPenX = x;
  FPenY = y;
}

void TSvgGenotypeCanvas::LineTo(int x, int y) {
  // Through the pixel centres, so that thin lines stay sharp.
  FElements += "<line x1=\"" + Number(FPenX + 0.5) + "\" y1=\"" + Number(FPenY + 0.5) + "\" x2=\"" +
               Number(x + 0.5) + "\" y2=\"" + Number(y + 0.5) + "\" stroke=\"" + ColorText(FPen) +
               "\" stroke-width=\"" + std::to_string(FPenWidth) + "\"/>\n";
  // The end becomes the next start, so successive calls draw a connected path.
  FPenX = x;
  FPenY = y;
}

void TSvgGenotypeCanvas::TextOut(int x, int y, const std::string& text) {
  // This width also goes into textLength, which makes a viewer fit the glyphs to it whatever font
  // it has, so that text stays within the area measured for it.
  const TCanvasSize extent = TextExtent(text);
  FElements += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
               std::to_string(extent.Width) + "\" height=\"" + std::to_string(extent.Height) +
               "\" fill=\"" + ColorText(FBrush) + "\"/>\n";
  if (extent.Width == 0) return;
  // The font's colour is black whatever colour the pen has.
  FElements += "<text x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y + TextAscent) +
               "\" textLength=\"" + std::to_string(extent.Width) +
               "\" lengthAdjust=\"spacingAndGlyphs\">" + XmlEscaped(text) + "</text>\n";
}

TCanvasSize TSvgGenotypeCanvas::TextExtent(const std::string& text) const {
  int characters = 0;
  // Counts every byte except UTF-8 continuation bytes, so "é" (0xC3 0xA9) is one character wide,
  // not two.
  for (const char byte : text)
    if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++characters;
  return {CharacterWidth * characters, LineHeight};
}

// The title is escaped here, but FElements is finished markup whose texts were escaped when added;
// escaping it again would spoil it. The viewBox equals the size, so one unit is one pixel.
std::string TSvgGenotypeCanvas::Document(const std::string& title) const {
  const std::string width = std::to_string(FWidth);
  const std::string height = std::to_string(FHeight);
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" + height +
         "\" viewBox=\"0 0 " + width + " " + height +
         "\" stroke-linecap=\"round\" font-family=\"DejaVu Sans Mono, monospace\" font-size=\"" +
         std::to_string(FontSize) + "\">\n<title>" + XmlEscaped(title) + "</title>\n" + FElements +
         "</svg>\n";
}
