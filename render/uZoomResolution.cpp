/*
 * Parses the two halves of a caption as complete decimal integers, so a stray character or an
 * out-of-range number throws.
 */
#include "uZoomResolution.h"

#include <charconv>

#include "uNEATMisc.h"
#include "uNEATStrFunctions.h"

namespace {

int StrToInt(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [last, error] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first non-digit without an error, so last != end rejects "768px".
  if (text.empty() || error != std::errc() || last != end)
    throw EConvertError(Format("'%s' is not a valid integer value", text));
  return value;
}

}  // namespace

TZoomResolution ResolutionFromCaption(const std::string& caption) {
  const std::string plain = ReplaceAll("&", "", caption);
  return {StrToInt(TextBefore("x", plain)), StrToInt(TextAfter("x", plain))};
}
