// Text forms of the values a store holds. Everything goes through
// std::to_chars / std::from_chars, which ignore the C library's locale.
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "uNEATMisc.h"
#include "uNEATStrFunctions.h"
#include "uXmlDocument.h"

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The result is a view into the characters passed in, so it must not outlive them.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// The parts of a decimal number [sign] digits [. digits] [E [sign] digits],
// with at least one digit before the exponent.
struct TDecimalShape {
  // Stays false on each early return, where the other fields may be half filled, so it has to be
  // looked at first.
  bool Valid = false;
  // Decimal exponent of the leading non-zero digit plus one (0.05 -> -1,
  // 12 -> 2); meaningless when the number is zero.
  long long Magnitude = 0;
  bool Zero = true;
};

// Walks the characters without converting them, so that the size of a number is known even where a
// conversion says only that it is out of range.
TDecimalShape DecimalShape(std::string_view text) {
  TDecimalShape shape;
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  long long leadingDigits = 0;
  long long fractionZeros = 0;
  bool anyDigit = false;
  for (; at < text.size() && IsDigit(text[at]); ++at) {
    anyDigit = true;
    if (text[at] != '0') shape.Zero = false;
    // Zeros before the first non-zero digit do not count: 0012 gives 2.
    if (!shape.Zero) ++leadingDigits;
  }
  if (at < text.size() && text[at] == '.') {
    for (++at; at < text.size() && IsDigit(text[at]); ++at) {
      anyDigit = true;
      // Tested before Zero is cleared below, so only zeros ahead of the first non-zero digit
      // count: 0.0503 gives 1.
      if (shape.Zero && text[at] == '0') ++fractionZeros;
      if (text[at] != '0') shape.Zero = false;
    }
  }
  if (!anyDigit) return shape;
  long long exponent = 0;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    if (at >= text.size() || !IsDigit(text[at])) return shape;
    // The cap keeps the next multiplication by ten inside long long, however many digits follow.
    for (; at < text.size() && IsDigit(text[at]); ++at)
      exponent = std::min(exponent * 10 + (text[at] - '0'), 1000000000LL);
    if (negative) exponent = -exponent;
  }
  // Anything left over, such as a second separator or a letter, makes the text invalid.
  if (at != text.size()) return shape;
  shape.Valid = true;
  // 12.5E3 gives 2 + 3 = 5, the digits of 12500 before the separator; 0.05E3 gives -1 + 3 = 2,
  // those of 50.
  shape.Magnitude = (leadingDigits > 0 ? leadingDigits : -fractionZeros) + exponent;
  return shape;
}

// These names have no digits and would fail the shape check, so ParseXmlFloat asks here first and
// can report them as not finite instead of invalid.
bool IsNonFiniteName(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower == "inf" || lower == "infinity" || lower == "nan";
}

}  // namespace

// Lets std::to_chars round to fifteen digits, then takes digits and exponent apart and lays them
// out again without trailing zeros: 0.05 becomes 0.05 and 1.5e20 becomes 1.5E20, with the
// separator chosen below.
std::string XmlFloatText(double value) {
  if (!std::isfinite(value))
    throw EConvertError(Format("%g is not a finite number and cannot be stored", value));
  // Rounded to fifteen digits, the doubles closest to the largest one would
  // read back as infinity and make the file unreadable: they are written as
  // the largest fifteen-digit value instead.
  constexpr double LargestWritable = 1.79769313486231e308;
  if (std::abs(value) > LargestWritable) value = std::copysign(LargestWritable, value);
  // Negative zero compares equal too, so its sign is dropped.
  if (value == 0) return "0";
  // Fifteen significant digits, as d.dddddddddddddde[+-]x.
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
  std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  std::string written;
  if (text.front() == '-') {
    written = "-";
    text.remove_prefix(1);
  }
  const std::size_t ePosition = text.find('e');
  int exponent = 0;
  // std::from_chars takes a minus sign but no plus sign: for e-05 it starts at the minus, for e+05
  // behind the plus.
  std::from_chars(text.data() + ePosition + (text[ePosition + 1] == '+' ? 2 : 1),
                  text.data() + text.size(), exponent);
  // The digits alone, the separator belonging behind the first: 12.5 arrives as
  // 1.25000000000000e+01 and leaves 125 with exponent 1.
  std::string digits;
  for (const char c : text.substr(0, ePosition))
    if (IsDigit(c)) digits += c;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  // A reader takes a full stop or a comma; a locale with any other
  // separator would write floats that no store can read back.
  const char separator = DecimalSeparator() == ',' ? ',' : '.';
  // Plain notation as long as fifteen digits can reach the units: 0.0001 (exponent -4) stays
  // plain, 0.00001 becomes 1E-5.
  if (exponent >= -4 && exponent < 15) {
    if (exponent < 0) {
      written += '0';
      written += separator;
      written.append(static_cast<std::size_t>(-exponent - 1), '0');
      written += digits;
    } else {
      const auto integerLength = static_cast<std::size_t>(exponent) + 1;
      // 1200 has digits 12 and exponent 3, so two zeros fill it up to four places; 12.5 has digits
      // 125 and exponent 1 and is split after the second.
      if (digits.size() <= integerLength) {
        written += digits;
        written.append(integerLength - digits.size(), '0');
      } else {
        written.append(digits, 0, integerLength);
        written += separator;
        written.append(digits, integerLength);
      }
    }
  } else {
    written += digits.front();
    if (digits.size() > 1) {
      written += separator;
      written.append(digits, 1);
    }
    written += 'E';
    written += std::to_string(exponent);
  }
  return written;
}

// Without a precision std::to_chars gives the shortest text that reads back as the same double.
// The separator is a full stop whatever DecimalSeparator() says.
std::string XmlExactFloatText(double value) {
  if (!std::isfinite(value))
    throw EConvertError(Format("%g is not a finite number and cannot be stored", value));
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  if (const std::size_t e = text.find('e'); e != std::string::npos) text[e] = 'E';
  return text;
}

// Value is set only when the result is xfpValid. Only the first comma becomes a full stop, and
// there are no thousands separators: 1,234 reads as 1.234, and 1.234,5 is invalid.
TXmlFloatParse ParseXmlFloat(std::string_view text, double& value) {
  std::string normalized(Trimmed(text));
  const std::size_t comma = normalized.find(',');
  if (comma != std::string::npos) normalized[comma] = '.';
  if (IsNonFiniteName(normalized)) return TXmlFloatParse::xfpNotFinite;
  const TDecimalShape shape = DecimalShape(normalized);
  if (!shape.Valid) return TXmlFloatParse::xfpInvalid;
  std::string_view digits(normalized);
  // std::from_chars refuses a leading plus. The valid shape guarantees that the text is not empty.
  if (digits.front() == '+') digits.remove_prefix(1);
  double parsed = 0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
  // Too large and too small give the same error, and Magnitude tells them apart: 1E400 has 401 and
  // is not finite, 1E-400 has -399 and becomes a zero that keeps its sign.
  if (result.ec == std::errc::result_out_of_range) {
    if (shape.Magnitude > 0) return TXmlFloatParse::xfpNotFinite;
    parsed = digits.front() == '-' ? -0.0 : 0.0;
  } else if (result.ec != std::errc() || result.ptr != digits.data() + digits.size()) {
    return TXmlFloatParse::xfpInvalid;
  }
  value = parsed;
  return TXmlFloatParse::xfpValid;
}

namespace {
// Does not trim, which is left to the callers. A number outside 32 bits gives no value.
std::optional<std::int32_t> ParseDecimalInteger(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // With the plus removed, +-5 would otherwise be read as -5.
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  std::int32_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end pointer must reach the end of the text, or 12abc would pass as 12.
  if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size())
    return std::nullopt;
  return value;
}
}  // namespace

std::optional<std::int32_t> ParseXmlInteger(std::string_view text) {
  return ParseDecimalInteger(Trimmed(text));
}

// Unlike ParseXmlInteger it does not trim, so a space before or after the number throws.
std::int32_t StrictXmlInteger(std::string_view text) {
  const std::optional<std::int32_t> value = ParseDecimalInteger(text);
  if (!value) throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  return *value;
}

std::string XmlBoolText(bool value) {
  return value ? "True" : "False";
}

// Only the first letter decides: yes and T are true, no and f are false. The digits 0 and 1 give
// no value.
std::optional<bool> ParseXmlBool(std::string_view text) {
  text = Trimmed(text);
  if (text.empty()) return std::nullopt;
  // Clearing this bit turns an ASCII small letter into its capital.
  const char first = static_cast<char>(text.front() & ~0x20);
  if (first == 'T' || first == 'Y') return true;
  if (first == 'F' || first == 'N') return false;
  return std::nullopt;
}
