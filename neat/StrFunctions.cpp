/*
 * Turns numbers and strings into text through a printf-like format, and offers small helpers for
 * replacing and splitting text. FormatList reads each specifier into a TConversion, Convert picks
 * the formatter from its letter and the argument's type, and Pad brings the result to the wanted
 * width. FormatFixed goes straight to RealText and so never pads. Real numbers are written with
 * one decimal separator shared by the whole program, taken from the user's locale at first use and
 * replaceable at run time. A malformed specifier or an argument of the wrong type ends in
 * EConvertError.
 */
#include <array>
#include <charconv>
#include <cmath>
#include <locale>

#include "uNEATMisc.h"
#include "uNEATStrFunctions.h"

namespace {

char LocaleDecimalSeparator() {
  try {
    // The empty name selects the locale of the user's environment. Constructing it throws if that
    // locale isn't installed, hence the fallback to a point.
    return std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point();
  } catch (const std::exception&) {
    return '.';
  }
}

char& DecimalSeparatorSetting() {
  // Being local to the function, the separator is set up on the first call, so a static
  // initializer in another file can already format numbers.
  static char separator = LocaleDecimalSeparator();
  return separator;
}

struct TConversion {
  bool LeftAlign = false;
  bool ZeroPad = false;
  int Width = 0;
  // -1 means that no precision was given, which differs from an explicit 0: RealText then applies
  // its defaults of 2 decimals for 'f' and 6 for 'e' and 'g'.
  int Precision = -1;
  char Kind = 0;
};

[[noreturn]] void RaiseFormatError(std::string_view format) {
  throw EConvertError("Format '" + std::string(format) + "' invalid or incompatible with argument");
}

std::string RealText(double value, const TConversion& conversion) {
  std::array<char, 400> buffer{};
  std::chars_format style = std::chars_format::fixed;
  int precision = conversion.Precision < 0 ? 2 : conversion.Precision;
  if (conversion.Kind == 'e') {
    style = std::chars_format::scientific;
    if (conversion.Precision < 0) precision = 6;
  } else if (conversion.Kind == 'g') {
    style = std::chars_format::general;
    if (conversion.Precision < 0) precision = 6;
  }
  // Infinities and NaN leave here with fixed spellings, independent of style and precision.
  if (!std::isfinite(value)) {
    if (std::isnan(value)) return "NAN";
    return value > 0 ? "INF" : "-INF";
  }
  auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, style, precision);
  std::string text(buffer.data(), result.ptr);
  // to_chars writes a point whatever the locale, so the separator is swapped in afterwards.
  for (char& c : text)
    if (c == '.') c = DecimalSeparator();
  return text;
}

// Hexadecimal keeps the sign instead of showing two's complement, and comes out in capitals: -255
// becomes "-FF".
std::string IntegerText(std::int64_t value, const TConversion& conversion) {
  std::array<char, 32> buffer{};
  const int base = conversion.Kind == 'x' ? 16 : 10;
  auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, base);
  std::string text(buffer.data(), result.ptr);
  if (base == 16)
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Precision is the least number of digits, with the sign not counted: -7 with precision 3
  // becomes "-007".
  if (conversion.Precision > 0) {
    const bool negative = !text.empty() && text[0] == '-';
    std::string digits = negative ? text.substr(1) : text;
    if (static_cast<int>(digits.size()) < conversion.Precision)
      digits.insert(0, static_cast<std::size_t>(conversion.Precision) - digits.size(), '0');
    text = negative ? "-" + digits : digits;
  }
  return text;
}

// Only ever lengthens: text that already fills the width is returned whole. Left alignment wins
// over zero padding.
std::string Pad(std::string text, const TConversion& conversion) {
  const auto width = static_cast<std::size_t>(conversion.Width);
  if (text.size() >= width) return text;
  const std::size_t fill = width - text.size();
  if (conversion.LeftAlign) return text + std::string(fill, ' ');
  if (conversion.ZeroPad && conversion.Kind != 's') {
    // Zeros go between the sign and the digits, so -5 at width 4 gives "-005" and not "00-5".
    const std::size_t signLength = (!text.empty() && text[0] == '-') ? 1 : 0;
    return text.insert(signLength, std::string(fill, '0'));
  }
  return std::string(fill, ' ') + text;
}

// The argument type must match the letter exactly. An integer passed for 'f' is not converted but
// raises the format error.
std::string Convert(const TConversion& conversion, const TFormatArg& argument, std::string_view format) {
  switch (conversion.Kind) {
    case 'd':
    case 'x':
      if (const auto* integer = std::get_if<std::int64_t>(&argument)) return IntegerText(*integer, conversion);
      break;
    case 'f':
    case 'e':
    case 'g':
      if (const auto* real = std::get_if<double>(&argument)) return RealText(*real, conversion);
      break;
    case 's':
      if (const auto* text = std::get_if<std::string>(&argument)) {
        // For strings the precision is a maximum length: "%.3s" turns "neuron" into "neu".
        if (conversion.Precision >= 0 && static_cast<int>(text->size()) > conversion.Precision)
          return text->substr(0, static_cast<std::size_t>(conversion.Precision));
        return *text;
      }
      break;
    default:
      break;
  }
  RaiseFormatError(format);
}

}  // namespace

char DecimalSeparator() { return DecimalSeparatorSetting(); }
void SetDecimalSeparator(char separator) { DecimalSeparatorSetting() = separator; }

std::string FormatList(std::string_view format, std::initializer_list<TFormatArg> args) {
  std::string out;
  auto argument = args.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    if (++i >= format.size()) RaiseFormatError(format);
    if (format[i] == '%') {
      out += '%';
      continue;
    }
    TConversion conversion;
    // Flags are read before the width, so a leading 0 is a flag and not a digit: "%08.3f" gives
    // ZeroPad, Width 8 and Precision 3.
    for (; i < format.size() && (format[i] == '-' || format[i] == '0'); ++i)
      (format[i] == '-' ? conversion.LeftAlign : conversion.ZeroPad) = true;
    for (; i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])); ++i)
      conversion.Width = conversion.Width * 10 + (format[i] - '0');
    if (i < format.size() && format[i] == '.') {
      conversion.Precision = 0;
      for (++i; i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])); ++i)
        conversion.Precision = conversion.Precision * 10 + (format[i] - '0');
    }
    // Checked before the letter and the argument are read, as either may have run out. Surplus
    // arguments, by contrast, are ignored.
    if (i >= format.size() || argument == args.end()) RaiseFormatError(format);
    conversion.Kind = static_cast<char>(std::tolower(static_cast<unsigned char>(format[i])));
    out += Pad(Convert(conversion, *argument++, format), conversion);
  }
  return out;
}

// A negative count of decimals falls back to RealText's default of 2.
std::string FormatFixed(double value, int decimals) {
  TConversion conversion;
  conversion.Kind = 'f';
  conversion.Precision = decimals;
  return RealText(value, conversion);
}

std::string ReplaceAll(std::string_view find, std::string_view replaceWith, std::string_view source) {
  // An empty search text matches everywhere without moving position forward, so the loop below
  // would never end.
  if (find.empty()) return std::string(source);
  std::string out;
  std::size_t position = 0;
  while (true) {
    const std::size_t match = source.find(find, position);
    if (match == std::string_view::npos) break;
    out.append(source.substr(position, match - position));
    out.append(replaceWith);
    // The search resumes behind the match in the source, so inserted text is not searched again:
    // replacing "a" with "aa" in "aba" gives "aabaa".
    position = match + find.size();
  }
  out.append(source.substr(position));
  return out;
}

// Splits at the first separator: for "a=b=c" and "=" this returns "a" and TextAfter returns "b=c".
// Both return an empty string if the separator is missing, which looks the same as an empty part.
std::string TextBefore(std::string_view separator, std::string_view source) {
  const std::size_t match = source.find(separator);
  return match == std::string_view::npos ? std::string() : std::string(source.substr(0, match));
}

std::string TextAfter(std::string_view separator, std::string_view source) {
  const std::size_t match = source.find(separator);
  return match == std::string_view::npos ? std::string() : std::string(source.substr(match + separator.size()));
}
