// The small network the image windows' tests draw: four inputs (bias and
// coordinates) through a Gaussian, which gives rings, with links to sweep.
#pragma once

inline constexpr const char* RingsNetworkText = R"(
  I 0
  I 1
  I 2
  I 3
  O 4 Gaussian
  C 0 : 1 -> 4 2.5
  C 1 : 2 -> 4 -1.75
  C 2 : 3 -> 4 3
)";
