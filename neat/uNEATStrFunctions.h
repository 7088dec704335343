// Text helpers shared by the engine and the windows, and the one formatter
// through which every printf-style text of the program is made.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

// The decimal separator that formatted reals use. It starts as the user's
// locale's and can be set explicitly (tests pin it).
char DecimalSeparator();
void SetDecimalSeparator(char separator);

using TFormatArg = std::variant<std::int64_t, double, std::string>;

// printf-style formatting with the conventions of the program: "%f" prints
// two decimals, reals use DecimalSeparator(), "%d", "%s", "%x", "%e", "%g",
// widths, "-" and "0" flags and precisions are understood. Throws
// EConvertError when a conversion does not fit its argument.
std::string FormatList(std::string_view format, std::initializer_list<TFormatArg> args);

namespace format_detail {
inline TFormatArg ToArg(double value) { return value; }
inline TFormatArg ToArg(float value) { return static_cast<double>(value); }
inline TFormatArg ToArg(long double value) { return static_cast<double>(value); }
inline TFormatArg ToArg(const std::string& value) { return value; }
inline TFormatArg ToArg(std::string_view value) { return std::string(value); }
inline TFormatArg ToArg(const char* value) { return std::string(value); }
inline TFormatArg ToArg(bool value) { return static_cast<std::int64_t>(value); }
template <class I>
  requires std::is_integral_v<I>
TFormatArg ToArg(I value) {
  return static_cast<std::int64_t>(value);
}
}  // namespace format_detail

template <class... Args>
std::string Format(std::string_view format, const Args&... args) {
  return FormatList(format, {format_detail::ToArg(args)...});
}

// A real in fixed notation with the given number of decimals and DecimalSeparator().
std::string FormatFixed(double value, int decimals);

inline std::string IfThenStr(bool flag, const std::string& whenTrue, const std::string& whenFalse) {
  return flag ? whenTrue : whenFalse;
}

// Format, then every vertical bar of the result becomes a tab.
template <class... Args>
std::string FormatTabbed(std::string_view format, const Args&... args) {
  std::string text = Format(format, args...);
  for (char& c : text)
    if (c == '|') c = '\t';
  return text;
}

std::string ReplaceAll(std::string_view find, std::string_view replaceWith, std::string_view source);
std::string TextBefore(std::string_view separator, std::string_view source);
std::string TextAfter(std::string_view separator, std::string_view source);
