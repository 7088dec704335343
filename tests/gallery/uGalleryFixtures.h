// What the gallery's tests share: a favourites store written as text and a
// history recorded by the program's model, with a branch.
#pragma once

#include <cstdint>
#include <string>

#include "uImageEvolutionModel.h"

// Two collections: "Rings" holds three favourites (two of the same name,
// one whose name is markup), "Mixed" one that draws and two that do not
// read or cannot be drawn.
std::string GalleryStoreText();

// A session recorded into File: a restart in colour (generation 1), image
// 3 clicked and locked, generation 2; images 5 and 8 clicked, generation 3;
// back to 2, image 10 clicked, generation 3 again (a branch, recorded last).
struct TRecordedBranches {
  std::int64_t FirstGeneration3 = 0;
  std::int64_t BranchTip = 0;
};
inline constexpr int FixtureGridImages = 12;
TRecordedBranches RecordBranches(TImageEvolutionModel& model, const std::string& file);
