// The zoom window's resolutions, read from the captions of its menu items.
#pragma once

#include <string>

struct TZoomResolution {
  int Width = 0;
  int Height = 0;
  bool operator==(const TZoomResolution&) const = default;
};

// "1024x768" gives 1024 x 768. Every "&" is dropped first, since the toolkit
// may have put an accelerator marker into the caption. Throws EConvertError
// unless both sides of the first "x" are integers.
TZoomResolution ResolutionFromCaption(const std::string& caption);
